/*
 * Keeps a spin edit's value as the integer its line edit shows. Qt's step and focus loss go
 * through TCSpinEdit, which clamps to MinValue..MaxValue by rewriting the text. Text that is not a
 * number is replaced by MinValue whenever the value is read.
 */
#include "vcl/cspin.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <algorithm>
#include <cstdint>

#include "vcl/internal.h"

namespace vcl {
namespace {

std::int32_t Int32(const TPropValue& value) {
    return static_cast<std::int32_t>(IntIn(value, INT32_MIN, INT32_MAX));
}

class SpinBox : public QAbstractSpinBox {
public:
    SpinBox(TCSpinEdit* owner, QWidget* parent) : QAbstractSpinBox(parent), owner_(owner) {}
    QLineEdit* Edit() const { return lineEdit(); }
    void stepBy(int steps) override {
        CallGuarded([&] { owner_->Step(steps); });
    }

protected:
    // Both directions stay enabled at the bounds; the clamp in Step keeps the value in range.
    StepEnabled stepEnabled() const override {
        return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // The base handler runs first, then the typed text is brought into range.
        QAbstractSpinBox::focusOutEvent(event);
        CallGuarded([&] { owner_->EditingFinished(); });
    }

private:
    TCSpinEdit* owner_;
};

}  // namespace

TCSpinEdit::TCSpinEdit(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    AttachWidget(new SpinBox(this, ParentWidget(parent)));
    // Gives GetValue a number to parse from the start.
    SetText("0");
}

QLineEdit* TCSpinEdit::LineEdit() const { return static_cast<SpinBox*>(widget_)->Edit(); }

std::string TCSpinEdit::Text() const { return S(LineEdit()->text()); }

void TCSpinEdit::SetText(const std::string& text) {
    QLineEdit* edit = LineEdit();
    const QString q = Q(text);
    if (q != edit->text()) edit->setText(q);
}

std::int32_t TCSpinEdit::CheckValue(std::int32_t value) const {
    // MinValue not below MaxValue means no bounds: with 0 and 0 any value passes, while with 1 and
    // 10 a 15 becomes 10.
    if (minValue_ >= maxValue_) return value;
    return std::clamp(value, minValue_, maxValue_);
}

std::int32_t TCSpinEdit::GetValue() {
    try {
        return StrToInt(Text());
    } catch (const EConvertError&) {
        // Text such as "abc" is replaced by MinValue, which is also returned.
        SetText(IntToStr(minValue_));
        return minValue_;
    }
}

void TCSpinEdit::SetValue(std::int32_t value) { SetText(IntToStr(CheckValue(value))); }

void TCSpinEdit::EditingFinished() {
    const std::int32_t value = GetValue();
    // Only out-of-range text is rewritten: with MaxValue 10, "15" becomes "10".
    if (CheckValue(value) != value) SetValue(value);
}

void TCSpinEdit::Step(int steps) {
    // Widened so that INT32_MAX plus one step cannot overflow.
    const long long next = static_cast<long long>(GetValue()) + steps;
    SetValue(static_cast<std::int32_t>(std::clamp<long long>(next, INT32_MIN, INT32_MAX)));
}

bool TCSpinEdit::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "MinValue") {
        SetMinValue(Int32(value));
        return true;
    }
    if (name == "MaxValue") {
        SetMaxValue(Int32(value));
        return true;
    }
    // Clamped to the bounds set so far, so it depends on coming after MinValue and MaxValue.
    if (name == "Value") {
        SetValue(Int32(value));
        return true;
    }
    return TControl::SetProperty(name, value);
}

}  // namespace vcl
