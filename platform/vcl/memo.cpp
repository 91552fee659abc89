#include "vcl/memo.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "vcl/internal.h"

namespace vcl {

namespace {
// A glyph's ink may reach out of its line's box: a comma below it, an accent
// above. The view draws a line only where its box meets what is painted, and
// keeps the pixels it moves when it scrolls, so ink up to half a line out of
// its box is taken care of here.
class LogEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    int TopBlock() const { return firstVisibleBlock().blockNumber(); }

    // Lines drawn on their own from block `from` on: what they reach above
    // and below their boxes.
    void DrawNewLines(int from) {
        QWidget* view = viewport();
        const int top = Box(document()->findBlockByNumber(from)).top() - Reach();
        view->update(0, top, view->width(), view->height() - top);
    }

protected:
    // The pixels moved keep the ink of lines now out of the view at the edge
    // they left by, and lack that of lines now in it at the edge of what is
    // drawn new.
    void scrollContentsBy(int dx, int dy) override {
        const QTextBlock first = firstVisibleBlock();
        const int before = Box(first).top();
        QPlainTextEdit::scrollContentsBy(dx, dy);
        const int moved = Box(first).top() - before;
        QWidget* view = viewport();
        const int reach = Reach(), width = view->width(), height = view->height();
        if (moved < 0) {
            view->update(0, 0, width, reach);
            view->update(0, height + moved - reach, width, reach);
        } else if (moved > 0) {
            view->update(0, moved, width, reach);
            view->update(0, height - reach, width, reach);
        }
    }

    // The view's own paint draws every line between the top and the bottom of
    // what is painted: each band apart, with the lines whose ink reaches it.
    void paintEvent(QPaintEvent* event) override {
        const int reach = Reach();
        QRect band;
        for (const QRect& part : event->region()) {
            if (!band.isNull() && part.top() > band.bottom() + reach) {
                PaintBand(band, reach);
                band = QRect();
            }
            band |= part;
        }
        if (!band.isNull()) PaintBand(band, reach);
    }

private:
    int Reach() const { return (fontMetrics().lineSpacing() - 1) / 2; }

    QRect Box(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset()).toAlignedRect();
    }

    void PaintBand(const QRect& band, int reach) {
        QPaintEvent part(band.adjusted(0, -reach, 0, reach));
        QPlainTextEdit::paintEvent(&part);
    }
};
}  // namespace

// The lines are kept beside the document, one block per line and each line
// ended by a break, so that the document ends with an empty block; the widget
// follows them once per pass of the event loop. A tick adds a line and cuts
// the oldest: that is shown as the widget's own log does it, the view moved up
// a line and only the new line laid out and drawn, for laying out and drawing
// the whole text again would cost several times the rest of the tick. Other
// changes write the text whole.
class TMemo::MemoLines : public TStrings {
public:
    explicit MemoLines(TMemo& memo) : memo_(memo) {}

    // Once the widget is there: a change to its text that is not ours means
    // that it no longer holds the lines shown.
    void Watch() {
        QObject::connect(Edit()->document(), &QTextDocument::contentsChange, Edit(), [this] {
            if (!editing_) foreign_ = true;
        });
    }

    int Count() const override { return static_cast<int>(lines_.size()); }

    std::string Strings(int index) const override { return lines_.at(Checked(index)); }

    void Add(const std::string& line) override {
        lines_.push_back(line);
        ScheduleShow();
    }

    void Delete(int index) override {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(Checked(index)));
        ScheduleShow();
    }

    void Clear() override {
        lines_.clear();
        ScheduleShow();
    }

private:
    QPlainTextEdit* Edit() const { return memo_.PlainTextEdit(); }
    std::size_t Checked(int index) const {
        if (index < 0 || index >= Count())
            throw Exception("line index out of bounds (" + std::to_string(index) + ")");
        return static_cast<std::size_t>(index);
    }

    static QString Shown(const std::string& line) {
        QString text = Q(line);
        // A line break inside the line would split its block from the list.
        for (QChar& c : text)
            if (c == '\n' || c == '\r' || c == QChar::ParagraphSeparator) c = ' ';
        return text;
    }

    void ScheduleShow() {
        QPlainTextEdit* edit = Edit();
        if (edit == nullptr || showPending_) return;
        showPending_ = true;
        QMetaObject::invokeMethod(
            edit, [this] { Show(); }, Qt::QueuedConnection);
    }

    // How many of the lines shown, from the first, are gone, when the rest
    // still lead the lines; all of them when they do not.
    std::size_t Cut() const {
        for (std::size_t cut = 0; cut < shown_.size(); ++cut) {
            const std::size_t kept = shown_.size() - cut;
            if (kept <= lines_.size() &&
                std::equal(shown_.begin() + static_cast<std::ptrdiff_t>(cut), shown_.end(),
                           lines_.begin()))
                return cut;
        }
        return shown_.size();
    }

    void Show() {
        showPending_ = false;
        QPlainTextEdit* edit = Edit();
        QTextDocument* doc = edit->document();
        editing_ = true;
        const std::size_t cut = Cut();
        const std::size_t kept = shown_.size() - cut;
        std::size_t drawn = lines_.size();  // the first line drawn on its own
        // The document keeps the text of every line cut from it until that
        // passes 96 KiB, some 4,000 ticks, and malloc keeps the pages after
        // it is let go: written whole now and then, it holds no more than the
        // last lines cut.
        cutSinceWritten_ += cut;
        // A hidden widget scrolls to its text cursor when it is shown.
        if (foreign_ || kept == 0 || !edit->isVisible() ||
            cutSinceWritten_ >= kCutLinesBeforeWrite) {
            cutSinceWritten_ = 0;
            QString text;
            for (const std::string& line : lines_) text += Shown(line) + '\n';
            edit->setPlainText(text);
        } else {
            auto* log = static_cast<LogEdit*>(edit);
            std::size_t uncut = cut;
            drawn = kept;
            for (std::size_t i = kept; i < lines_.size(); ++i) {
                // With a block limit the widget's append cuts the first block
                // and moves the view up without drawing it again; it counts
                // the document's top margin wrongly when the view comes to
                // the first block by it, so there the cut waits.
                const bool cutFirst = uncut > 0 && log->TopBlock() >= 2;
                if (cutFirst) doc->setMaximumBlockCount(doc->blockCount());
                {
                    // The empty block the next line's break makes has nothing
                    // to draw, though the layout would have the view drawn
                    // whole for it.
                    const QSignalBlocker quiet(doc->documentLayout());
                    edit->appendPlainText(QString());
                }
                if (cutFirst) {
                    doc->setMaximumBlockCount(0);
                    --uncut;
                }
                // The line goes in front of its break, drawn on its own.
                const QString line = Shown(lines_[i]);
                if (!line.isEmpty()) QTextCursor(doc->lastBlock().previous()).insertText(line);
            }
            if (uncut > 0) {
                QTextCursor first(doc);
                first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                                   static_cast<int>(uncut));
                first.removeSelectedText();
            }
        }
        editing_ = false;
        foreign_ = false;
        shown_ = lines_;
        // The operator's selection goes, as a write to the memo takes it.
        QTextCursor cursor = edit->textCursor();
        if (cursor.hasSelection()) {
            cursor.clearSelection();
            edit->setTextCursor(cursor);
        }
        QScrollBar* bar = edit->verticalScrollBar();
        bar->setValue(bar->maximum());  // the newest line stays in view
        if (drawn < lines_.size())
            static_cast<LogEdit*>(edit)->DrawNewLines(static_cast<int>(drawn));
    }

    TMemo& memo_;
    std::vector<std::string> lines_;
    std::vector<std::string> shown_;  // what the document holds
    bool showPending_ = false;
    bool editing_ = false;
    bool foreign_ = false;
    static constexpr std::size_t kCutLinesBeforeWrite = 256;
    std::size_t cutSinceWritten_ = 0;
};

TMemo::TMemo(TComponent* owner, TWinControl* parent)
    : TControl(owner, parent), lines_(std::make_unique<MemoLines>(*this)) {
    auto* edit = new LogEdit(ParentWidget(parent));
    edit->setUndoRedoEnabled(false);  // an undo history would grow with every tick
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AttachWidget(edit);
    lines_->Watch();
}

TMemo::~TMemo() = default;

QPlainTextEdit* TMemo::PlainTextEdit() const { return static_cast<QPlainTextEdit*>(widget_); }

TStrings& TMemo::Lines() { return *lines_; }

bool TMemo::SetProperty(const std::string& name, const TPropValue& value) {
    QPlainTextEdit* edit = PlainTextEdit();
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
