// The standard controls: label, button, edit, check box, radio button,
// group box and radio group.
#pragma once

#include <string>
#include <vector>

#include "vcl/controls.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vcl {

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
    QLabel* Label() const;
    std::string caption_;
    bool autoSize_ = true;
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

private:
    QPushButton* PushButton() const;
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
    QLineEdit* LineEdit() const;
    int maxLength_ = 0;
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

private:
    QCheckBox* CheckBox() const;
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

private:
    QRadioButton* RadioButton() const;
};

class TGroupBox : public TWinControl {
public:
    TGroupBox(TComponent* owner, TWinControl* parent);
    std::string Caption() const;
    bool SetProperty(const std::string& name, const TPropValue& value) override;

private:
    QGroupBox* GroupBox() const;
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
    QGroupBox* GroupBox() const;
    void RebuildItems();
    std::vector<std::string> items_;
    std::vector<QRadioButton*> buttons_;
    int itemIndex_ = -1;
    bool updating_ = false;  // ItemIndex set by code: no OnClick
};

}  // namespace vcl
