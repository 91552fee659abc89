// The timer.
#pragma once

#include "vcl/classes.h"

class QTimer;

namespace vcl {

// Window-message style timer on the GUI thread, with precise timing.
// Switching Enabled on starts ticks every Interval ms, the first a whole
// interval later; a new Interval while on restarts the countdown; setting
// either to the value it already has changes nothing.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned milliseconds);
    TNotifyEvent OnTimer;
    bool SetProperty(const std::string& name, const TPropValue& value) override;
    bool SetEvent(const std::string& name, const std::string& handlerName,
                  const TMethodTable& methods) override;
    // The Qt timer underneath (tests look at its countdown).
    const QTimer* QtTimer() const { return timer_; }

private:
    void Restart();
    QTimer* timer_;
    bool enabled_ = true;
    unsigned interval_ = 1000;
    unsigned generation_ = 0;  // a tick of an earlier countdown is dropped
};

}  // namespace vcl
