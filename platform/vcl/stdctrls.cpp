/*
 * Wraps Qt widgets as the library's standard controls. Each constructor makes its widget under
 * ParentWidget(parent), connects the widget's signal to Fire of the matching event and hands the
 * widget to AttachWidget; the typed accessors then cast widget_ back. SetProperty takes design
 * values by name and SetEvent binds OnClick or OnChange through BindNotify, each passing other
 * names to the base class. Labels and radio groups wait for Loaded: a label narrows its drawn text
 * to its designed width, and a radio group makes its buttons from the stored items and then checks
 * ItemIndex. Radio buttons are exclusive per parent widget through one shared button group.
 */
#include "vcl/stdctrls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vcl/internal.h"

namespace vcl {
namespace {

// On Windows the whole control answers a click, not only its text.
template <class Button>
class WholeButton : public Button {
public:
    using Button::Button;

protected:
    // Any point in the widget's rectangle counts as a hit, so a click beside the indicator or text
    // still toggles.
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// Radio buttons of one parent widget are exclusive. Qt's own rule would also
// take in those of nested group boxes, so each parent gets a button group.
void JoinSiblings(QAbstractButton* button) {
    // A button with no parent widget joins no group.
    QWidget* parent = button->parentWidget();
    if (parent == nullptr) return;
    // Only direct children are searched, so a group box nested in this parent keeps a group of its
    // own; the group is made once per parent, and the parent owns it.
    auto* group = parent->findChild<QButtonGroup*>("radio siblings", Qt::FindDirectChildrenOnly);
    if (group == nullptr) {
        group = new QButtonGroup(parent);
        group->setObjectName("radio siblings");
    }
    group->addButton(button);
}

// A label whose text can be drawn narrowed. The narrowing is the painter's,
// not a stretched font: every stretch would be a face of its own for the font
// matcher, the shaper and the rasterizer, and a window of narrowed labels
// would pay for each at start.
class NarrowLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Does nothing when the scale is unchanged; otherwise the size hint and the drawing both
    // change, so layout and repaint are requested.
    void SetNarrowing(double scale) {
        if (scale == scale_) return;
        scale_ = scale;
        updateGeometry();
        update();
    }
    // Both hints report the narrowed width, so AutoSize and layouts see the width actually drawn.
    QSize sizeHint() const override { return Narrowed(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return Narrowed(QLabel::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (scale_ == 1.0) {
            QLabel::paintEvent(event);
            return;
        }
        // As the label draws plain text itself, in a rect widened by the
        // narrowing.
        QPainter painter(this);
        // The painter shrinks x by scale_, so the rectangle is widened by 1/scale_ to cover the
        // contents after scaling: 80 pixels at 0.8 become a drawn rect 100 wide.
        painter.scale(scale_, 1.0);
        QStyleOption option;
        option.initFrom(this);
        const QRect area = contentsRect();
        const QRect drawn(static_cast<int>(std::floor(area.left() / scale_)), area.top(),
                          static_cast<int>(std::ceil(area.width() / scale_)), area.height());
        const int flags =
            static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) |
            Qt::TextForceLeftToRight;
        style()->drawItemText(&painter, drawn, flags, option.palette, isEnabled(), text(),
                              foregroundRole());
    }

private:
    QSize Narrowed(QSize size) const {
        // The epsilon keeps a width narrowed to exactly its design from
        // rounding up a pixel.
        if (scale_ != 1.0) size.setWidth(static_cast<int>(std::ceil(size.width() * scale_ - 1e-6)));
        return size;
    }
    double scale_ = 1.0;
};

// A static cast: valid only for widgets made as NarrowLabel, as TLabel's constructor does.
NarrowLabel* Narrow(QWidget* widget) { return static_cast<NarrowLabel*>(widget); }

void Uncheck(QAbstractButton* button) {
    // The checked button of an exclusive group refuses to be unchecked directly.
    QButtonGroup* group = button->group();
    // Exclusivity is switched off only for the uncheck, so the group may end with no button
    // checked.
    if (group != nullptr) group->setExclusive(false);
    button->setChecked(false);
    if (group != nullptr) group->setExclusive(true);
}

}  // namespace

// --- TLabel -----------------------------------------------------------------

TLabel::TLabel(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    auto* label = new NarrowLabel(ParentWidget(parent));
    // Plain text, so captions that look like markup are shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachWidget(label);
}

QLabel* TLabel::Label() const { return static_cast<QLabel*>(widget_); }

// An unchanged caption returns at once. Only an AutoSize label that has been loaded is resized,
// and resizePending_ folds many caption changes within one event loop pass into one queued
// ApplyBounds.
void TLabel::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Label()->setText(Q(caption));
    if (!autoSize_ || !loaded_ || resizePending_) return;  // Loaded sizes a designed one
    // Sized once per pass of the event loop: a tick's caption costs no layout.
    resizePending_ = true;
    QMetaObject::invokeMethod(
        widget_,
        [this] {
            resizePending_ = false;
            ApplyBounds();
        },
        Qt::QueuedConnection);
}

// A loaded AutoSize label takes its width and height from the size hint, which is narrowed when
// narrowing is set, before the base class places the widget.
void TLabel::ApplyBounds() {
    if (autoSize_ && loaded_ && widget_ != nullptr) {
        const QSize size = widget_->sizeHint();
        width_ = size.width();
        height_ = size.height();
    }
    TControl::ApplyBounds();
}

void TLabel::Loaded() {
    // A designed caption that the stand-in face draws wider than the designed
    // face did is narrowed to its designed width, so that it is not hidden
    // under the control beside it.
    loaded_ = true;
    if (autoSize_ && widget_ != nullptr && width_ > 0) {
        // Reset first, so that the natural width is measured unscaled.
        Narrow(widget_)->SetNarrowing(1.0);
        const int natural = widget_->sizeHint().width();
        // Designed 90 against natural 100 gives 0.9; against 150 the ratio 0.6 is raised to 0.8,
        // so such text may still draw wider than designed.
        if (natural > width_)
            Narrow(widget_)->SetNarrowing(std::max(0.8, static_cast<double>(width_) / natural));
    }
    ApplyBounds();
}

bool TLabel::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        SetCaption(value.AsString());
        return true;
    }
    if (name == "AutoSize") {
        autoSize_ = value.AsBool();
        return true;
    }
    return TControl::SetProperty(name, value);
}

// --- TButton ----------------------------------------------------------------

TButton::TButton(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    auto* button = new QPushButton(ParentWidget(parent));
    // With auto-default off, focus alone does not make this the default button.
    button->setAutoDefault(false);
    // clicked comes from the mouse, the keyboard and Click() alike.
    QObject::connect(button, &QPushButton::clicked, [this] { Fire(OnClick, this); });
    AttachWidget(button);
}

QPushButton* TButton::PushButton() const { return static_cast<QPushButton*>(widget_); }

std::string TButton::Caption() const { return S(PushButton()->text()); }

void TButton::SetCaption(const std::string& caption) { PushButton()->setText(Q(caption)); }

void TButton::Click() { PushButton()->click(); }

bool TButton::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        SetCaption(value.AsString());
        return true;
    }
    return TControl::SetProperty(name, value);
}

bool TButton::SetEvent(const std::string& name, const std::string& handlerName,
                       const TMethodTable& methods) {
    if (name == "OnClick") return BindNotify(OnClick, handlerName, methods);
    return TControl::SetEvent(name, handlerName, methods);
}

// --- TEdit ------------------------------------------------------------------

TEdit::TEdit(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    auto* edit = new QLineEdit(ParentWidget(parent));
    // textChanged also fires for text set from code; SetText compares first, so setting the same
    // text raises no OnChange.
    QObject::connect(edit, &QLineEdit::textChanged, [this] { Fire(OnChange, this); });
    AttachWidget(edit);
}

QLineEdit* TEdit::LineEdit() const { return static_cast<QLineEdit*>(widget_); }

std::string TEdit::Text() const { return S(LineEdit()->text()); }

void TEdit::SetText(const std::string& text) {
    QLineEdit* edit = LineEdit();
    const QString q = Q(text);
    if (q != edit->text()) edit->setText(q);
}

bool TEdit::SetProperty(const std::string& name, const TPropValue& value) {
    QLineEdit* edit = LineEdit();
    if (name == "Text") {
        SetText(value.AsString());
        return true;
    }
    if (name == "MaxLength") {
        // Range 0 to 32767; 0 is stored as given but applied as 32767, QLineEdit's own default
        // length.
        maxLength_ = static_cast<int>(IntIn(value, 0, 32767));
        edit->setMaxLength(maxLength_ == 0 ? 32767 : maxLength_);  // 0: no limit
        return true;
    }
    if (name == "ReadOnly") {
        edit->setReadOnly(value.AsBool());
        return true;
    }
    return TControl::SetProperty(name, value);
}

bool TEdit::SetEvent(const std::string& name, const std::string& handlerName,
                     const TMethodTable& methods) {
    if (name == "OnChange") return BindNotify(OnChange, handlerName, methods);
    return TControl::SetEvent(name, handlerName, methods);
}

// --- TCheckBox --------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    auto* box = new WholeButton<QCheckBox>(ParentWidget(parent));
    // toggled fires for every change of state, including SetChecked from code; OnClick is bound
    // only after design values are set.
    QObject::connect(box, &QCheckBox::toggled, [this] { Fire(OnClick, this); });
    AttachWidget(box);
}

QCheckBox* TCheckBox::CheckBox() const { return static_cast<QCheckBox*>(widget_); }

std::string TCheckBox::Caption() const { return S(CheckBox()->text()); }

bool TCheckBox::Checked() const { return CheckBox()->isChecked(); }

void TCheckBox::SetChecked(bool checked) { CheckBox()->setChecked(checked); }

bool TCheckBox::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        CheckBox()->setText(Q(value.AsString()));
        return true;
    }
    if (name == "Checked") {
        SetChecked(value.AsBool());
        return true;
    }
    if (name == "State") {
        // Only the two names are accepted; cbChecked checks the box and cbUnchecked clears it.
        SetChecked(OneOf(value, {"cbUnchecked", "cbChecked"}) == "cbChecked");
        return true;
    }
    return TControl::SetProperty(name, value);
}

bool TCheckBox::SetEvent(const std::string& name, const std::string& handlerName,
                         const TMethodTable& methods) {
    if (name == "OnClick") return BindNotify(OnClick, handlerName, methods);
    return TControl::SetEvent(name, handlerName, methods);
}

// --- TRadioButton -----------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    auto* button = new WholeButton<QRadioButton>(ParentWidget(parent));
    JoinSiblings(button);
    // Only the button turned on fires, so moving the check from one button to another raises one
    // OnClick, not two.
    QObject::connect(button, &QRadioButton::toggled, [this](bool on) {
        if (on) Fire(OnClick, this);
    });
    AttachWidget(button);
}

QRadioButton* TRadioButton::RadioButton() const { return static_cast<QRadioButton*>(widget_); }

std::string TRadioButton::Caption() const { return S(RadioButton()->text()); }

bool TRadioButton::Checked() const { return RadioButton()->isChecked(); }

// Unchecking goes through Uncheck because an exclusive group refuses a direct uncheck; an already
// unchecked button is left alone.
void TRadioButton::SetChecked(bool checked) {
    QRadioButton* button = RadioButton();
    if (checked)
        button->setChecked(true);
    else if (button->isChecked())
        Uncheck(button);
}

bool TRadioButton::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        RadioButton()->setText(Q(value.AsString()));
        return true;
    }
    if (name == "Checked") {
        SetChecked(value.AsBool());
        return true;
    }
    return TControl::SetProperty(name, value);
}

bool TRadioButton::SetEvent(const std::string& name, const std::string& handlerName,
                            const TMethodTable& methods) {
    if (name == "OnClick") return BindNotify(OnClick, handlerName, methods);
    return TControl::SetEvent(name, handlerName, methods);
}

// --- TGroupBox --------------------------------------------------------------

namespace {
// The frame runs through the middle of the caption, as the class library
// draws it, so that controls placed near the top stay inside the frame.
class FramedGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // The frame starts half a font height down; a second rectangle offset by one pixel in the
    // light colour gives the etched line. The caption box at x 7, two pixels wider than the text,
    // is filled with the background to cut the frame, so a font 16 high puts the frame's top at y
    // 8.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, 1, 1));
        if (title().isEmpty()) return;
        const QRect caption(7, 0, metrics.horizontalAdvance(title()) + 2, metrics.height());
        painter.fillRect(caption, palette().color(backgroundRole()));
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(caption, Qt::AlignCenter, title());
    }
};

// Shared by TGroupBox and TRadioGroup, so both draw the same frame.
QGroupBox* MakeGroupBox(QWidget* parent) { return new FramedGroupBox(parent); }
}  // namespace

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent) {
    AttachWidget(MakeGroupBox(ParentWidget(parent)));
}

QGroupBox* TGroupBox::GroupBox() const { return static_cast<QGroupBox*>(widget_); }

std::string TGroupBox::Caption() const { return S(GroupBox()->title()); }

bool TGroupBox::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        GroupBox()->setTitle(Q(value.AsString()));
        return true;
    }
    return TWinControl::SetProperty(name, value);
}

// --- TRadioGroup ------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    AttachWidget(MakeGroupBox(ParentWidget(parent)));
}

QGroupBox* TRadioGroup::GroupBox() const { return static_cast<QGroupBox*>(widget_); }

TRadioGroup::~TRadioGroup() = default;  // the items go with the group's widget

// Old buttons are deleted and new ones made as children of widget_, joined into one group there.
// Each is shown explicitly when the group is already visible, since Qt leaves children added to a
// shown widget hidden. Then rows are laid out and itemIndex_ applied again.
void TRadioGroup::RebuildItems() {
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* button = new WholeButton<QRadioButton>(Q(items_[i]), widget_);
        JoinSiblings(button);
        QObject::connect(button, &QRadioButton::toggled, [this, i](bool on) {
            // updating_ keeps checks made by SetItemIndex from firing OnClick; i is captured by
            // value for each button.
            if (!on || updating_) return;
            itemIndex_ = static_cast<int>(i);
            Fire(OnClick, this);
        });
        if (widget_->isVisible()) button->show();
        buttons_.push_back(button);
    }
    ApplyBounds();
    SetItemIndex(itemIndex_);
}

void TRadioGroup::SetItemIndex(int index) {
    // Clamped to -1 through count - 1: 5 with three items becomes 2, and with no items any index
    // becomes -1.
    itemIndex_ = std::clamp(index, -1, static_cast<int>(buttons_.size()) - 1);
    updating_ = true;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        QRadioButton* button = buttons_[i];
        if (static_cast<int>(i) == itemIndex_)
            button->setChecked(true);
        else if (button->isChecked())
            Uncheck(button);
    }
    updating_ = false;
}

void TRadioGroup::ApplyBounds() {
    TControl::ApplyBounds();
    if (buttons_.empty() || widget_ == nullptr) return;
    // One item per row, below the caption.
    const int top = widget_->fontMetrics().height() + 1;
    const int count = static_cast<int>(buttons_.size());
    // Rows share the height below the caption less four pixels: height 100, top 17 and three items
    // give rows of 26 at y 17, 43 and 69, each at least one pixel high.
    const int row = std::max((height_ - top - 4) / count, 1);
    for (int i = 0; i < count; ++i)
        buttons_[i]->setGeometry(8, top + i * row, std::max(width_ - 12, 0), row);
}

bool TRadioGroup::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        GroupBox()->setTitle(Q(value.AsString()));
        return true;
    }
    if (name == "Items.Strings") {
        // Items.Strings must be a parenthesised list of strings.
        if (value.kind != TPropValue::Kind::List) throw EReadError("design value is not a list");
        items_ = value.items;
        return true;
    }
    if (name == "ItemIndex") {
        itemIndex_ = static_cast<int>(IntIn(value, -1, INT32_MAX));  // checked in Loaded
        return true;
    }
    return TControl::SetProperty(name, value);
}

bool TRadioGroup::SetEvent(const std::string& name, const std::string& handlerName,
                           const TMethodTable& methods) {
    if (name == "OnClick") return BindNotify(OnClick, handlerName, methods);
    return TControl::SetEvent(name, handlerName, methods);
}

// Buttons are made only once every design value is in, so the order of Items.Strings and ItemIndex
// in the text does not matter.
void TRadioGroup::Loaded() {
    TControl::Loaded();
    RebuildItems();
}

}  // namespace vcl
