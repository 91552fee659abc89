#include "vcl/controls.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "vcl/internal.h"

namespace vcl {
namespace {

QFont MakeFont(const TFont& f) {
    QFont font;
    if (!f.Name.empty()) {
        // The Windows faces are rarely installed: Japanese faces of similar
        // metrics stand in, never whatever the font matcher would pick.
        QStringList families;
        if (QFontDatabase::hasFamily(Q(f.Name))) families << Q(f.Name);
        families << "IPAPGothic"
                 << "IPAGothic"
                 << "Noto Sans CJK JP"
                 << "sans-serif";
        font.setFamilies(families);
        font.setStyleHint(QFont::SansSerif);
    }
    if (f.Height != 0) font.setPixelSize(std::abs(f.Height));
    const auto has = [&f](const char* style) {
        return std::find(f.Style.begin(), f.Style.end(), style) != f.Style.end();
    };
    font.setBold(has("fsBold"));
    font.setItalic(has("fsItalic"));
    font.setUnderline(has("fsUnderline"));
    font.setStrikeOut(has("fsStrikeOut"));
    return font;
}

// Tab chain of a parent: its controls by TabOrder (unset last, in creation
// order), each container followed by its own chain.
void CollectTabChain(const TWinControl& parent, std::vector<QWidget*>& chain) {
    std::vector<TControl*> controls = parent.Controls();
    const auto key = [](const TControl* c) { return c->TabOrder() < 0 ? INT_MAX : c->TabOrder(); };
    std::stable_sort(controls.begin(), controls.end(),
                     [&key](const TControl* a, const TControl* b) { return key(a) < key(b); });
    for (TControl* c : controls) {
        QWidget* w = c->Widget();
        if (w == nullptr) continue;
        if (w->focusPolicy() & Qt::TabFocus) {
            chain.push_back(w);
        } else if (dynamic_cast<TWinControl*>(c) == nullptr) {
            // A radio group: its items take the focus.
            for (QWidget* item : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (item->focusPolicy() & Qt::TabFocus) chain.push_back(item);
        }
        if (auto* container = dynamic_cast<TWinControl*>(c)) CollectTabChain(*container, chain);
    }
}

}  // namespace

// --- TControl ---------------------------------------------------------------

TControl::TControl(TComponent* owner, TWinControl* parent) : TComponent(owner), parent_(parent) {
    if (parent_ != nullptr) parent_->InsertControl(this);
}

TControl::~TControl() {
    if (parent_ != nullptr) parent_->RemoveControl(this);
    delete widget_;
}

void TControl::AttachWidget(QWidget* widget) {
    widget_ = widget;
    QObject::connect(widget, &QObject::destroyed, [this] { widget_ = nullptr; });
    if (widget->parentWidget() != nullptr && widget->parentWidget()->isVisible()) widget->show();
    ApplyBounds();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyBounds();
}

void TControl::ApplyBounds() {
    if (widget_ == nullptr) return;
    int width = std::max(width_, 0);
    // The stand-in faces run a little wider than the designed ones: a check
    // box or radio button grows rather than cut its caption.
    if (qobject_cast<QCheckBox*>(widget_) != nullptr ||
        qobject_cast<QRadioButton*>(widget_) != nullptr)
        width = std::max(width, widget_->sizeHint().width());
    widget_->setGeometry(left_, top_, width, std::max(height_, 0));
}

bool TControl::Enabled() const {
    return widget_ != nullptr && !widget_->testAttribute(Qt::WA_ForceDisabled);
}

void TControl::SetEnabled(bool enabled) {
    if (widget_ != nullptr) widget_->setEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (widget_ != nullptr) widget_->setVisible(visible);
}

void TControl::ApplyFont() {
    if (widget_ == nullptr) return;
    // QFont() resolves nothing, so the widget takes all of its parent's font.
    widget_->setFont(parentFont_ && parent_ != nullptr ? QFont() : MakeFont(font_));
}

void TControl::Loaded() {
    ApplyFont();
    ApplyBounds();
}

bool TControl::SetProperty(const std::string& name, const TPropValue& value) {
    const auto bound = [&](int& field) {
        field = static_cast<int>(IntIn(value, -32768, 32767));
        ApplyBounds();
        return true;
    };
    const auto ownFont = [this] {
        parentFont_ = false;
        return true;
    };
    if (name == "Left") return bound(left_);
    if (name == "Top") return bound(top_);
    if (name == "Width") return bound(width_);
    if (name == "Height") return bound(height_);
    if (name == "Enabled") {
        SetEnabled(value.AsBool());
        return true;
    }
    if (name == "Visible") {
        SetVisible(value.AsBool());
        return true;
    }
    if (name == "TabOrder") {
        tabOrder_ = static_cast<int>(IntIn(value, -1, 32767));
        return true;
    }
    if (name == "TabStop") {
        if (!value.AsBool() && widget_ != nullptr)
            widget_->setFocusPolicy(
                static_cast<Qt::FocusPolicy>(widget_->focusPolicy() & ~Qt::TabFocus));
        return true;
    }
    if (name == "ParentFont") {
        parentFont_ = value.AsBool();
        return true;
    }
    if (name == "Font.Name") {
        font_.Name = value.AsString();
        return ownFont();
    }
    if (name == "Font.Height") {
        font_.Height = static_cast<int>(IntIn(value, -32767, 32767));
        return ownFont();
    }
    if (name == "Font.Style") {
        if (value.kind != TPropValue::Kind::Set) throw EReadError("design value is not a set");
        for (const std::string& style : value.items)
            if (style != "fsBold" && style != "fsItalic" && style != "fsUnderline" &&
                style != "fsStrikeOut")
                throw EReadError("font style " + style + " is not supported");
        font_.Style = value.items;
        return ownFont();
    }
    // Texts are Unicode here and the colours are the desktop's own.
    if (name == "Font.Charset") {
        value.AsIdent();
        return ownFont();
    }
    if (name == "Font.Color") {
        OneOf(value, {"clWindowText"});
        return ownFont();
    }
    if (name == "Color") {
        OneOf(value, {"clBtnFace", "clWindow"});
        return true;
    }
    return TComponent::SetProperty(name, value);
}

// --- TWinControl ------------------------------------------------------------

TWinControl::~TWinControl() {
    for (TControl* c : controls_) c->parent_ = nullptr;
}

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::ApplyTabOrder() {
    std::vector<QWidget*> chain;
    CollectTabChain(*this, chain);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace vcl
