// The controls of the class library, each owning one Qt widget placed at its
// designed bounds. Design values come from the form reader (SetProperty);
// the code reads and writes them through the accessors below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/classes.h"

class QWidget;
class QTimer;

namespace vcl {

class TWinControl;

struct TFont {
    std::string Name;     // empty: the parent's
    int Height = 0;       // negative: character height in pixels; 0: the parent's
    std::string Charset;  // kept for completeness; texts are Unicode here
    std::string Color = "clWindowText";
    std::vector<std::string> Style;
};

class TControl : public TComponent {
public:
    TControl(TComponent* owner, TWinControl* parent);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    QWidget* Widget() const { return widget_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    int TabOrder() const { return tabOrder_; }

    const TFont& Font() const { return font_; }

    bool SetProperty(const std::string& name, const TPropValue& value) override;
    void Loaded() override;

protected:
    // Subclasses make their widget in their constructor and hand it over here.
    void AttachWidget(QWidget* widget);
    virtual void ApplyBounds();
    void ApplyFont();

    TWinControl* parent_;
    QWidget* widget_ = nullptr;  // null once Qt has deleted it with its parent
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    int tabOrder_ = -1;
    bool tabStop_ = true;
    bool parentFont_ = true;
    TFont font_;

private:
    friend class TWinControl;
};

// A control that holds other controls; its widget is their parent widget.
class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override;
    const std::vector<TControl*>& Controls() const { return controls_; }
    void InsertControl(TControl* control) { controls_.push_back(control); }
    void RemoveControl(TControl* control);
    // Orders keyboard focus by TabOrder, recursively.
    void ApplyTabOrder();

private:
    std::vector<TControl*> controls_;
};

class TLabel : public TControl {
public:
    TLabel(TComponent* owner, TWinControl* parent);
    std::string Caption() const { return caption_; }
    // Writes only when the text differs, so a caption set from a paint
    // handler never asks for another paint.
    void SetCaption(const std::string& caption);
    bool SetProperty(const std::string& name, const TPropValue& value) override;
    void Loaded() override;

protected:
    void ApplyBounds() override;

private:
    std::string caption_;
    bool autoSize_ = true;
    bool designing_ = false;  // sized to the text once the design values are in
    bool resizePending_ = false;
};

class TButton : public TControl {
public:
    TButton(TComponent* owner, TWinControl* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TNotifyEvent OnClick;
    void Click();  // as a press by the operator
    bool SetProperty(const std::string& name, const TPropValue& value) override;
    bool SetEvent(const std::string& name, const std::string& handlerName,
                  const TMethodTable& methods) override;
};

class TEdit : public TControl {
public:
    TEdit(TComponent* owner, TWinControl* parent);
    std::string Text() const;
    // Writes only when the text differs; OnChange follows every change.
    void SetText(const std::string& text);
    int MaxLength() const { return maxLength_; }
    TNotifyEvent OnChange;
    bool SetProperty(const std::string& name, const TPropValue& value) override;
    bool SetEvent(const std::string& name, const std::string& handlerName,
                  const TMethodTable& methods) override;

private:
    int maxLength_ = 0;
};

class TMemo : public TControl {
public:
    TMemo(TComponent* owner, TWinControl* parent);
    ~TMemo() override;
    TStrings& Lines();
    bool SetProperty(const std::string& name, const TPropValue& value) override;

private:
    class MemoLines;
    std::unique_ptr<MemoLines> lines_;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TComponent* owner, TWinControl* parent);
    std::string Caption() const;
    bool Checked() const;
    void SetChecked(bool checked);
    TNotifyEvent OnClick;
    bool SetProperty(const std::string& name, const TPropValue& value) override;
    bool SetEvent(const std::string& name, const std::string& handlerName,
                  const TMethodTable& methods) override;
};

// Radio buttons with one parent are exclusive. OnClick follows every change
// to checked, by the operator or by SetChecked(true), never a click on the
// one that is already checked.
class TRadioButton : public TControl {
public:
    TRadioButton(TComponent* owner, TWinControl* parent);
    std::string Caption() const;
    bool Checked() const;
    void SetChecked(bool checked);
    TNotifyEvent OnClick;
    bool SetProperty(const std::string& name, const TPropValue& value) override;
    bool SetEvent(const std::string& name, const std::string& handlerName,
                  const TMethodTable& methods) override;
};

class TGroupBox : public TWinControl {
public:
    TGroupBox(TComponent* owner, TWinControl* parent);
    std::string Caption() const;
    bool SetProperty(const std::string& name, const TPropValue& value) override;
};

// A group box of radio items; OnClick follows the operator's choice of an item.
class TRadioGroup : public TControl {
public:
    TRadioGroup(TComponent* owner, TWinControl* parent);
    ~TRadioGroup() override;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);  // -1: nothing selected
    const std::vector<std::string>& Items() const { return items_; }
    TNotifyEvent OnClick;
    bool SetProperty(const std::string& name, const TPropValue& value) override;
    bool SetEvent(const std::string& name, const std::string& handlerName,
                  const TMethodTable& methods) override;
    void Loaded() override;

protected:
    void ApplyBounds() override;

private:
    void RebuildItems();
    std::string caption_;
    std::vector<std::string> items_;
    std::vector<QWidget*> buttons_;
    int itemIndex_ = -1;
    bool updating_ = false;  // ItemIndex set by code: no OnClick
};

// Integer spin edit. Value reads the text: a text that is no 32-bit integer
// reads as MinValue and the text is reset to show it; a number outside the
// bounds reads unchanged until the focus leaves, which clamps it. Bounds with
// MinValue >= MaxValue (0 and 0 by default) clamp nothing.
class TCSpinEdit : public TControl {
public:
    TCSpinEdit(TComponent* owner, TWinControl* parent);
    std::int32_t MinValue() const { return minValue_; }
    std::int32_t MaxValue() const { return maxValue_; }
    void SetMinValue(std::int32_t value) { minValue_ = value; }
    void SetMaxValue(std::int32_t value) { maxValue_ = value; }
    std::int32_t Value() { return GetValue(); }
    std::int32_t GetValue();
    void SetValue(std::int32_t value);  // clamped to the bounds
    std::string Text() const;
    void SetText(const std::string& text);  // as typed by the operator
    bool SetProperty(const std::string& name, const TPropValue& value) override;

    // Focus left the control: a number outside the bounds is clamped.
    void EditingFinished();
    void Step(int steps);

private:
    std::int32_t CheckValue(std::int32_t value) const;
    std::int32_t minValue_ = 0;
    std::int32_t maxValue_ = 0;
};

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

// Modal open-file dialog; the operator may name a file that does not exist.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    // True when the operator confirmed; FileName is then the full path.
    bool Execute();
    std::string FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    bool SetProperty(const std::string& name, const TPropValue& value) override;

    // Tests answer the dialog in place of an operator: the hook gets the
    // current FileName and returns whether it confirmed.
    using ExecuteHook = std::function<bool(std::string& fileName)>;
    static void SetExecuteHook(ExecuteHook hook);

private:
    std::string fileName_;
};

}  // namespace vcl
