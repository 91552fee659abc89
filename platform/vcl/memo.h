// The memo, a control of lines.
#pragma once

#include <memory>

#include "vcl/controls.h"

class QPlainTextEdit;

namespace vcl {

// A control whose text is reached as lines through Lines(); lines_ owns the MemoLines object
// behind them, which is destroyed with the memo.
class TMemo : public TControl {
public:
    TMemo(TComponent* owner, TWinControl* parent);
    ~TMemo() override;
    TStrings& Lines();
    bool SetProperty(const std::string& name, const TPropValue& value) override;

private:
    class MemoLines;
    QPlainTextEdit* PlainTextEdit() const;
    std::unique_ptr<MemoLines> lines_;
};

}  // namespace vcl
