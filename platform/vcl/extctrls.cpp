/*
 * Wraps a QTimer whose timeouts fire OnTimer through a queued call, and maps the design values
 * Enabled and Interval onto it. Each real change of either goes through Restart, which bumps a
 * generation counter so that a tick already queued from an earlier countdown is dropped.
 */
#include "vcl/extctrls.h"

#include <QTimer>
#include <algorithm>
#include <climits>

#include "vcl/internal.h"

namespace vcl {

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, [this] {
        // The tick runs outside the timer's own dispatch, so that the timer
        // goes on ticking while the tick shows a modal box, as on Windows.
        QMetaObject::invokeMethod(
            timer_,
            [this, generation = generation_] {
                // A tick queued before a restart carries an older generation, and one arriving
                // after the timer stopped finds it inactive; either does nothing.
                if (generation == generation_ && timer_->isActive()) Fire(OnTimer, this);
            },
            Qt::QueuedConnection);
    });
    Restart();
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Restart();
}

void TTimer::SetInterval(unsigned milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    Restart();
}

void TTimer::Restart() {
    ++generation_;
    timer_->stop();
    // A zero interval, like Enabled off, leaves the timer stopped.
    if (!enabled_ || interval_ == 0) return;
    // QTimer takes an int, so an interval of 4,000,000,000 ms runs at INT_MAX ms.
    timer_->start(static_cast<int>(std::min<unsigned>(interval_, INT_MAX)));
    if (!timer_->isActive()) throw Exception("the system has no timer left");
}

bool TTimer::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Enabled") {
        SetEnabled(value.AsBool());
        return true;
    }
    if (name == "Interval") {
        SetInterval(static_cast<unsigned>(IntIn(value, 0, UINT_MAX)));
        return true;
    }
    return TComponent::SetProperty(name, value);
}

bool TTimer::SetEvent(const std::string& name, const std::string& handlerName,
                      const TMethodTable& methods) {
    if (name == "OnTimer") return BindNotify(OnTimer, handlerName, methods);
    return TComponent::SetEvent(name, handlerName, methods);
}

}  // namespace vcl
