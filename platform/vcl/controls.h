// The control base of the class library: each control owns one Qt widget
// placed at its designed bounds. Design values come from the form reader
// (SetProperty); the code reads and writes them through the accessors.
#pragma once

#include <string>
#include <vector>

#include "vcl/classes.h"

class QWidget;

namespace vcl {

class TWinControl;

struct TFont {
    std::string Name;  // empty: the parent's
    int Height = 0;    // negative: character height in pixels; 0: the parent's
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
    // Called by the reader once the design values are in, before it makes
    // the control's own controls, so that they are made in its font.
    void ApplyFont();

protected:
    // Subclasses make their widget in their constructor and hand it over here.
    void AttachWidget(QWidget* widget);
    virtual void ApplyBounds();

    TWinControl* parent_;
    QWidget* widget_ = nullptr;  // null once Qt has deleted it with its parent
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    int tabOrder_ = -1;
    bool parentFont_ = true;
    TFont font_;
    // Until Loaded the designed bounds stand, so that AutoSize False finds
    // them, and nothing is measured in a font that is not yet its own.
    bool loaded_ = false;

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

}  // namespace vcl
