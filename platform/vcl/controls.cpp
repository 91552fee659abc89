#include "vcl/controls.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string_view>

#include "vcl/internal.h"

namespace vcl {
namespace {

// Asked once per face: each question goes through fontconfig, and a window
// asks it for every control with a font of its own.
bool Installed(const std::string& family) {
    static std::map<std::string, bool, std::less<>> known;
    const auto it = known.find(family);
    if (it != known.end()) return it->second;
    return known.emplace(family, QFontDatabase::hasFamily(Q(family))).first->second;
}

QFont MakeFont(const TFont& f) {
    QFont font;
    if (!f.Name.empty()) {
        // The Windows faces are rarely installed: Japanese faces of similar
        // metrics stand in, never whatever the font matcher would pick.
        QStringList families;
        if (Installed(f.Name)) families << Q(f.Name);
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
    // Measured only once the font is in: the default font would be a face
    // looked up for nothing.
    if (loaded_ && (qobject_cast<QCheckBox*>(widget_) != nullptr ||
                    qobject_cast<QRadioButton*>(widget_) != nullptr))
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
    loaded_ = true;
    ApplyBounds();
}

bool TControl::SetProperty(const std::string& name, const TPropValue& value) {
    using Setter = void (*)(TControl&, const TPropValue&);
    static constexpr auto bound = [](TControl& c, int& field, const TPropValue& v) {
        field = static_cast<int>(IntIn(v, -32768, 32767));
        c.ApplyBounds();
    };
    // A font property makes the font the control's own.
    static constexpr auto ownFont = [](TControl& c) { c.parentFont_ = false; };
    static const std::map<std::string_view, Setter> setters{
        {"Left", [](TControl& c, const TPropValue& v) { bound(c, c.left_, v); }},
        {"Top", [](TControl& c, const TPropValue& v) { bound(c, c.top_, v); }},
        {"Width", [](TControl& c, const TPropValue& v) { bound(c, c.width_, v); }},
        {"Height", [](TControl& c, const TPropValue& v) { bound(c, c.height_, v); }},
        {"Enabled", [](TControl& c, const TPropValue& v) { c.SetEnabled(v.AsBool()); }},
        {"Visible", [](TControl& c, const TPropValue& v) { c.SetVisible(v.AsBool()); }},
        {"TabOrder",
         [](TControl& c, const TPropValue& v) {
             c.tabOrder_ = static_cast<int>(IntIn(v, -1, 32767));
         }},
        {"TabStop",
         [](TControl& c, const TPropValue& v) {
             if (!v.AsBool() && c.widget_ != nullptr)
                 c.widget_->setFocusPolicy(
                     static_cast<Qt::FocusPolicy>(c.widget_->focusPolicy() & ~Qt::TabFocus));
         }},
        {"ParentFont", [](TControl& c, const TPropValue& v) { c.parentFont_ = v.AsBool(); }},
        {"Font.Name",
         [](TControl& c, const TPropValue& v) {
             c.font_.Name = v.AsString();
             ownFont(c);
         }},
        {"Font.Height",
         [](TControl& c, const TPropValue& v) {
             c.font_.Height = static_cast<int>(IntIn(v, -32767, 32767));
             ownFont(c);
         }},
        {"Font.Style",
         [](TControl& c, const TPropValue& v) {
             if (v.kind != TPropValue::Kind::Set) throw EReadError("design value is not a set");
             for (const std::string& style : v.items)
                 if (style != "fsBold" && style != "fsItalic" && style != "fsUnderline" &&
                     style != "fsStrikeOut")
                     throw EReadError("font style " + style + " is not supported");
             c.font_.Style = v.items;
             ownFont(c);
         }},
        // Texts are Unicode here and the colours are the desktop's own.
        {"Font.Charset",
         [](TControl& c, const TPropValue& v) {
             v.AsIdent();
             ownFont(c);
         }},
        {"Font.Color",
         [](TControl& c, const TPropValue& v) {
             OneOf(v, {"clWindowText"});
             ownFont(c);
         }},
        {"Color",
         [](TControl&, const TPropValue& v) {
             OneOf(v, {"clBtnFace", "clWindow"});
         }},
    };
    const auto setter = setters.find(name);
    if (setter == setters.end()) return TComponent::SetProperty(name, value);
    setter->second(*this, value);
    return true;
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
