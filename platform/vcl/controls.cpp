#include "vcl/controls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "vcl/forms.h"

namespace vcl {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

QWidget* ParentWidget(TWinControl* parent) {
    return parent == nullptr ? nullptr : parent->Widget();
}

// Design integers are 64-bit in the reader; each property takes its own range.
long long IntIn(const TPropValue& value, long long lo, long long hi) {
    value.AsInt();  // raises for another kind
    if (value.integer < lo || value.integer > hi)
        throw EReadError("design value " + std::to_string(value.integer) + " is out of range");
    return value.integer;
}

std::int32_t Int32(const TPropValue& value) {
    return static_cast<std::int32_t>(IntIn(value, INT32_MIN, INT32_MAX));
}

const std::string& OneOf(const TPropValue& value, std::initializer_list<const char*> allowed) {
    const std::string& ident = value.AsIdent();
    for (const char* a : allowed)
        if (ident == a) return ident;
    throw EReadError("design value " + ident + " is not supported");
}

bool BindNotify(TNotifyEvent& slot, const std::string& handlerName, const TMethodTable& methods) {
    const TNotifyEvent* handler = methods.FindNotify(handlerName);
    if (handler == nullptr) return false;
    slot = *handler;
    return true;
}

// A copy, so that a handler may rebind its own event.
void Fire(TNotifyEvent event, TObject* sender) {
    if (event) CallGuarded([&] { event(sender); });
}

// On Windows the whole control answers a click, not only its text.
template <class Button>
class WholeButton : public Button {
public:
    using Button::Button;

protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// Radio buttons of one parent widget are exclusive. Qt's own rule would also
// take in those of nested group boxes, so each parent gets a button group.
void JoinSiblings(QAbstractButton* button) {
    QWidget* parent = button->parentWidget();
    if (parent == nullptr) return;
    auto* group = parent->findChild<QButtonGroup*>("radio siblings", Qt::FindDirectChildrenOnly);
    if (group == nullptr) {
        group = new QButtonGroup(parent);
        group->setObjectName("radio siblings");
    }
    group->addButton(button);
}

void Uncheck(QAbstractButton* button) {
    // The checked button of an exclusive group refuses to be unchecked directly.
    QButtonGroup* group = button->group();
    if (group != nullptr) group->setExclusive(false);
    button->setChecked(false);
    if (group != nullptr) group->setExclusive(true);
}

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

class SpinBox : public QAbstractSpinBox {
public:
    SpinBox(TCSpinEdit* owner, QWidget* parent) : QAbstractSpinBox(parent), owner_(owner) {}
    QLineEdit* Edit() const { return lineEdit(); }
    void stepBy(int steps) override {
        CallGuarded([&] { owner_->Step(steps); });
    }

protected:
    StepEnabled stepEnabled() const override {
        return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractSpinBox::focusOutEvent(event);
        CallGuarded([&] { owner_->EditingFinished(); });
    }

private:
    TCSpinEdit* owner_;
};

QLineEdit* SpinText(QWidget* widget) { return static_cast<SpinBox*>(widget)->Edit(); }

TOpenDialog::ExecuteHook& DialogHook() {
    static TOpenDialog::ExecuteHook hook;
    return hook;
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
        tabStop_ = value.AsBool();
        if (!tabStop_ && widget_ != nullptr)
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
        font_.Charset = value.AsIdent();
        return ownFont();
    }
    if (name == "Font.Color") {
        font_.Color = OneOf(value, {"clWindowText"});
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

// --- TLabel -----------------------------------------------------------------

TLabel::TLabel(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    auto* label = new QLabel(ParentWidget(parent));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachWidget(label);
}

void TLabel::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    static_cast<QLabel*>(widget_)->setText(Q(caption));
    if (!autoSize_ || resizePending_) return;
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

void TLabel::ApplyBounds() {
    if (autoSize_ && !designing_ && widget_ != nullptr) {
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
    ApplyFont();
    if (autoSize_ && widget_ != nullptr && width_ > 0) {
        const int natural = widget_->sizeHint().width();
        if (natural > width_) {
            QFont font = widget_->font();
            font.setStretch(std::max(80, width_ * 100 / natural));
            widget_->setFont(font);
        }
    }
    ApplyBounds();
}

bool TLabel::SetProperty(const std::string& name, const TPropValue& value) {
    // A designed size stays until Loaded, so that AutoSize False finds it.
    designing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{designing_};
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
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [this] { Fire(OnClick, this); });
    AttachWidget(button);
}

std::string TButton::Caption() const { return S(static_cast<QPushButton*>(widget_)->text()); }

void TButton::SetCaption(const std::string& caption) {
    static_cast<QPushButton*>(widget_)->setText(Q(caption));
}

void TButton::Click() { static_cast<QPushButton*>(widget_)->click(); }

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
    QObject::connect(edit, &QLineEdit::textChanged, [this] { Fire(OnChange, this); });
    AttachWidget(edit);
}

std::string TEdit::Text() const { return S(static_cast<QLineEdit*>(widget_)->text()); }

void TEdit::SetText(const std::string& text) {
    auto* edit = static_cast<QLineEdit*>(widget_);
    const QString q = Q(text);
    if (q != edit->text()) edit->setText(q);
}

bool TEdit::SetProperty(const std::string& name, const TPropValue& value) {
    auto* edit = static_cast<QLineEdit*>(widget_);
    if (name == "Text") {
        SetText(value.AsString());
        return true;
    }
    if (name == "MaxLength") {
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

// --- TMemo ------------------------------------------------------------------

// The lines are kept beside the document, one block per line, and the
// document is edited in place: the log changes at every tick.
class TMemo::MemoLines : public TStrings {
public:
    explicit MemoLines(TMemo& memo) : memo_(memo) {}

    int Count() const override { return static_cast<int>(lines_.size()); }

    std::string Strings(int index) const override { return lines_.at(Checked(index)); }

    void Add(const std::string& line) override {
        lines_.push_back(line);
        ScheduleShow();
    }

    void Delete(int index) override {
        lines_.erase(lines_.begin() + Checked(index));
        ScheduleShow();
    }

    void Clear() override {
        lines_.clear();
        ScheduleShow();
    }

private:
    QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(memo_.Widget()); }
    std::size_t Checked(int index) const {
        if (index < 0 || index >= Count())
            throw Exception("line index out of bounds (" + std::to_string(index) + ")");
        return static_cast<std::size_t>(index);
    }

    // The widget follows the lines once per pass of the event loop, so that a
    // tick that adds a line and cuts the log back lays the text out once.
    void ScheduleShow() {
        QPlainTextEdit* edit = Edit();
        if (edit == nullptr || showPending_) return;
        showPending_ = true;
        QMetaObject::invokeMethod(
            edit, [this] { Show(); }, Qt::QueuedConnection);
    }

    void Show() {
        showPending_ = false;
        QPlainTextEdit* edit = Edit();
        QStringList shown;
        for (const std::string& line : lines_) {
            QString text = Q(line);
            // A line break inside the line would split its block from the list.
            for (QChar& c : text)
                if (c == '\n' || c == '\r' || c == QChar::ParagraphSeparator) c = ' ';
            shown << text;
        }
        edit->setPlainText(shown.join('\n'));
        QScrollBar* bar = edit->verticalScrollBar();
        bar->setValue(bar->maximum());  // the newest line stays in view
    }

    TMemo& memo_;
    std::vector<std::string> lines_;
    bool showPending_ = false;
};

TMemo::TMemo(TComponent* owner, TWinControl* parent)
    : TControl(owner, parent), lines_(std::make_unique<MemoLines>(*this)) {
    auto* edit = new QPlainTextEdit(ParentWidget(parent));
    edit->setUndoRedoEnabled(false);  // an undo history would grow with every tick
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AttachWidget(edit);
}

TMemo::~TMemo() = default;

TStrings& TMemo::Lines() { return *lines_; }

bool TMemo::SetProperty(const std::string& name, const TPropValue& value) {
    auto* edit = static_cast<QPlainTextEdit*>(widget_);
    if (name == "ReadOnly") {
        edit->setReadOnly(value.AsBool());
        return true;
    }
    if (name == "Lines.Strings") {
        if (value.kind != TPropValue::Kind::List) throw EReadError("design value is not a list");
        lines_->Clear();
        for (const std::string& line : value.items) lines_->Add(line);
        return true;
    }
    if (name == "ScrollBars") {
        const std::string& bars = OneOf(value, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
        const auto policy = [&bars](const char* a, const char* b) {
            return bars == a || bars == b ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        };
        edit->setVerticalScrollBarPolicy(policy("ssVertical", "ssBoth"));
        edit->setHorizontalScrollBarPolicy(policy("ssHorizontal", "ssBoth"));
        return true;
    }
    return TControl::SetProperty(name, value);
}

// --- TCheckBox --------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    auto* box = new WholeButton<QCheckBox>(ParentWidget(parent));
    QObject::connect(box, &QCheckBox::toggled, [this] { Fire(OnClick, this); });
    AttachWidget(box);
}

std::string TCheckBox::Caption() const { return S(static_cast<QCheckBox*>(widget_)->text()); }

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(widget_)->isChecked(); }

void TCheckBox::SetChecked(bool checked) { static_cast<QCheckBox*>(widget_)->setChecked(checked); }

bool TCheckBox::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        static_cast<QCheckBox*>(widget_)->setText(Q(value.AsString()));
        return true;
    }
    if (name == "Checked") {
        SetChecked(value.AsBool());
        return true;
    }
    if (name == "State") {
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
    QObject::connect(button, &QRadioButton::toggled, [this](bool on) {
        if (on) Fire(OnClick, this);
    });
    AttachWidget(button);
}

std::string TRadioButton::Caption() const { return S(static_cast<QRadioButton*>(widget_)->text()); }

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(widget_)->isChecked(); }

void TRadioButton::SetChecked(bool checked) {
    auto* button = static_cast<QRadioButton*>(widget_);
    if (checked)
        button->setChecked(true);
    else if (button->isChecked())
        Uncheck(button);
}

bool TRadioButton::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        static_cast<QRadioButton*>(widget_)->setText(Q(value.AsString()));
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

QGroupBox* MakeGroupBox(QWidget* parent) { return new FramedGroupBox(parent); }
}  // namespace

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent) {
    AttachWidget(MakeGroupBox(ParentWidget(parent)));
}

std::string TGroupBox::Caption() const { return S(static_cast<QGroupBox*>(widget_)->title()); }

bool TGroupBox::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        static_cast<QGroupBox*>(widget_)->setTitle(Q(value.AsString()));
        return true;
    }
    return TWinControl::SetProperty(name, value);
}

// --- TRadioGroup ------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    AttachWidget(MakeGroupBox(ParentWidget(parent)));
}

TRadioGroup::~TRadioGroup() = default;  // the items go with the group's widget

void TRadioGroup::RebuildItems() {
    for (QWidget* b : buttons_) delete b;
    buttons_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* button = new WholeButton<QRadioButton>(Q(items_[i]), widget_);
        JoinSiblings(button);
        QObject::connect(button, &QRadioButton::toggled, [this, i](bool on) {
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
    itemIndex_ = std::clamp(index, -1, static_cast<int>(buttons_.size()) - 1);
    updating_ = true;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = static_cast<QRadioButton*>(buttons_[i]);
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
    const int row = std::max((height_ - top - 4) / count, 1);
    for (int i = 0; i < count; ++i)
        buttons_[i]->setGeometry(8, top + i * row, std::max(width_ - 12, 0), row);
}

bool TRadioGroup::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        caption_ = value.AsString();
        static_cast<QGroupBox*>(widget_)->setTitle(Q(caption_));
        return true;
    }
    if (name == "Items.Strings") {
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

void TRadioGroup::Loaded() {
    TControl::Loaded();
    RebuildItems();
}

// --- TCSpinEdit -------------------------------------------------------------

TCSpinEdit::TCSpinEdit(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    AttachWidget(new SpinBox(this, ParentWidget(parent)));
    SetText("0");
}

std::string TCSpinEdit::Text() const { return S(SpinText(widget_)->text()); }

void TCSpinEdit::SetText(const std::string& text) {
    QLineEdit* edit = SpinText(widget_);
    const QString q = Q(text);
    if (q != edit->text()) edit->setText(q);
}

std::int32_t TCSpinEdit::CheckValue(std::int32_t value) const {
    if (minValue_ >= maxValue_) return value;
    return std::clamp(value, minValue_, maxValue_);
}

std::int32_t TCSpinEdit::GetValue() {
    try {
        return StrToInt(Text());
    } catch (const EConvertError&) {
        SetText(IntToStr(minValue_));
        return minValue_;
    }
}

void TCSpinEdit::SetValue(std::int32_t value) { SetText(IntToStr(CheckValue(value))); }

void TCSpinEdit::EditingFinished() {
    const std::int32_t value = GetValue();
    if (CheckValue(value) != value) SetValue(value);
}

void TCSpinEdit::Step(int steps) {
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
    if (name == "Value") {
        SetValue(Int32(value));
        return true;
    }
    return TControl::SetProperty(name, value);
}

// --- TTimer -----------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, [this] {
        // The tick runs outside the timer's own dispatch, so that the timer
        // goes on ticking while the tick shows a modal box, as on Windows.
        QMetaObject::invokeMethod(
            timer_,
            [this, generation = generation_] {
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
    if (!enabled_ || interval_ == 0) return;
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

// --- TOpenDialog ------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

void TOpenDialog::SetExecuteHook(ExecuteHook hook) { DialogHook() = std::move(hook); }

bool TOpenDialog::Execute() {
    if (DialogHook()) {
        std::string name = fileName_;
        if (!DialogHook()(name)) return false;
        fileName_ = name;
        return true;
    }
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!fileName_.empty()) dialog.selectFile(Q(fileName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = S(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
    return true;
}

bool TOpenDialog::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "FileName") {
        fileName_ = value.AsString();
        return true;
    }
    return TComponent::SetProperty(name, value);
}

}  // namespace vcl
