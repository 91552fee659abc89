#include "vcl/memo.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "vcl/internal.h"

namespace vcl {

// The lines are kept beside the document, so that the log, which changes at
// every tick, never reads the widget back; Show() sets the whole text anew,
// one block per line.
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

}  // namespace vcl
