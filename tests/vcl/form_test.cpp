// The demo window built from its description, driven as an operator drives it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "demo_form.h"
#include "forms.h"

namespace {

using testsupport::Click;
using vcltest::DemoForm;
using Calls = std::vector<std::string>;

class FormTest : public testing::Test {
protected:
    // Each test builds a fresh DemoForm and drains boxes from construction.
    void SetUp() override {
        form = testsupport::MakeForm<DemoForm>();
        testsupport::TakeErrorBoxes();
    }
    void TearDown() override {
        // The form is destroyed first, so the check also catches a box raised while tearing it
        // down; any unexpected handler exception fails the test.
        form.reset();
        EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());
    }
    template <class T>
    T* Get(const std::string& name) const {
        return form->Get<T>(name);
    }
    // Untyped lookup for checks that need only the widget or the common geometry.
    vcl::TControl* Any(const std::string& name) const { return Get<vcl::TControl>(name); }

    std::unique_ptr<DemoForm> form;
};

TEST_F(FormTest, WindowTakesItsDesignValues) {
    QWidget* window = form->Widget();
    EXPECT_EQ(form->Name, "DemoForm");
    // The doubled quotes in the description become single quotes in the caption.
    EXPECT_EQ(form->Caption(), "デモ '窓'");
    EXPECT_EQ(window->windowTitle().toStdString(), "デモ '窓'");
    // The designed outer size less the Windows frame.
    EXPECT_EQ(window->size(), QSize(384, 261));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Centred on the desktop, not at the designed place.
    EXPECT_EQ(form->DesignLeft(), 100);
    EXPECT_EQ(form->DesignTop(), 50);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // The outer 400 by 300 design size is centred in the available area. For example, 1920 by 1040
    // at the origin gives (760, 370).
    EXPECT_EQ(window->pos(),
              QPoint(desk.x() + (desk.width() - 400) / 2, desk.y() + (desk.height() - 300) / 2));
    EXPECT_TRUE(form->Visible());
    // No design value set off a handler.
    EXPECT_EQ(form->TakeCalls(), Calls{"FormCreate:DemoForm"});
}

TEST_F(FormTest, ControlsSitAtTheirBoundsInTheirParents) {
    struct Case {
        const char* name;
        const char* parent;
        QRect bounds;
    };
    // Bounds are relative to the parent: RadioA's (8, 16) lies inside GroupBox1, not the window.
    for (const Case& c : {
             Case{"Label2", "DemoForm", {8, 24, 60, 16}},
             Case{"Button1", "DemoForm", {200, 8, 75, 25}},
             Case{"Edit1", "DemoForm", {200, 160, 49, 20}},
             Case{"Memo1", "DemoForm", {200, 190, 170, 60}},
             Case{"GroupBox1", "DemoForm", {8, 60, 180, 180}},
             Case{"RadioA", "GroupBox1", {8, 16, 80, 17}},
             Case{"Inner", "GroupBox1", {8, 64, 160, 100}},
             Case{"CheckBox1", "Inner", {8, 16, 100, 17}},
             Case{"Spin1", "Inner", {8, 40, 60, 21}},
             Case{"RadioGroup1", "DemoForm", {280, 60, 80, 89}},
         }) {
        vcl::TControl* control = Any(c.name);
        EXPECT_EQ(control->Parent()->Name, c.parent) << c.name;
        // The Qt parent must be the widget of the class-library parent, so nesting in the
        // description becomes nesting of widgets. Qt geometry and Left/Top/Width/Height must
        // agree.
        EXPECT_EQ(control->Widget()->parentWidget(), control->Parent()->Widget()) << c.name;
        EXPECT_EQ(control->Widget()->geometry(), c.bounds) << c.name;
        EXPECT_EQ(QRect(control->Left(), control->Top(), control->Width(), control->Height()),
                  c.bounds)
            << c.name;
    }
    // A label that sizes itself follows its text.
    auto* label = Get<vcl::TLabel>("Label1");
    EXPECT_EQ(label->Widget()->pos(), QPoint(8, 8));
    EXPECT_EQ(label->Widget()->size(), label->Widget()->sizeHint());
    EXPECT_EQ(label->Width(), label->Widget()->sizeHint().width());
    // The size follows the new caption only after queued events run, hence ProcessMessages before
    // the check.
    label->SetCaption("a longer caption than before");
    vcl::Application->ProcessMessages();
    EXPECT_EQ(label->Widget()->size(), label->Widget()->sizeHint());
    // Non-visual components belong to the window and have no widget.
    EXPECT_EQ(Get<vcl::TTimer>("Timer1")->Owner(), form.get());
    EXPECT_EQ(Get<vcl::TOpenDialog>("OpenDialog1")->Owner(), form.get());
}

TEST_F(FormTest, ControlsTakeTheirDesignValues) {
    EXPECT_EQ(Get<vcl::TLabel>("Label1")->Caption(), "ラベル");
    EXPECT_EQ(Get<vcl::TButton>("Button1")->Caption(), "開始");
    EXPECT_EQ(Get<vcl::TGroupBox>("GroupBox1")->Caption(), "グループ");
    EXPECT_EQ(Get<vcl::TCheckBox>("CheckBox1")->Caption(), "チェック");
    EXPECT_EQ(Get<vcl::TRadioButton>("RadioA")->Caption(), "A");
    EXPECT_EQ(Get<vcl::TEdit>("Edit1")->Text(), "15.0");
    EXPECT_EQ(Get<vcl::TEdit>("Edit1")->MaxLength(), 5);
    // Lines.Strings in the description becomes the memo's line list.
    EXPECT_EQ(testsupport::Lines(Get<vcl::TMemo>("Memo1")), Calls{"first"});
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(Any("Memo1")->Widget())->isReadOnly());
    EXPECT_TRUE(Get<vcl::TCheckBox>("CheckBox1")->Checked());
    EXPECT_TRUE(Get<vcl::TRadioButton>("RadioA")->Checked());
    EXPECT_FALSE(Get<vcl::TRadioButton>("RadioB")->Checked());
    EXPECT_TRUE(Get<vcl::TRadioButton>("RadioC")->Checked());  // another parent
    EXPECT_EQ(Get<vcl::TCSpinEdit>("Spin1")->Value(), 1);
    EXPECT_EQ(Get<vcl::TCSpinEdit>("Spin1")->MaxValue(), 127);
    EXPECT_EQ(Get<vcl::TCSpinEdit>("Hidden")->Value(), 100);

    auto* group = Get<vcl::TRadioGroup>("RadioGroup1");
    EXPECT_EQ(group->Items(), (Calls{"1秒", "10秒", "60秒"}));
    EXPECT_EQ(group->ItemIndex(), 1);
    const auto items = group->Widget()->findChildren<QAbstractButton*>();
    ASSERT_EQ(items.size(), 3);
    // The caption's font height serves as the lower edge of the caption area, below which every
    // item must start.
    const int captionBottom = group->Widget()->fontMetrics().height();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->text().toStdString(), group->Items()[i]);
        EXPECT_EQ(items[i]->isChecked(), i == 1);
        // One per row, below the caption, inside the group.
        EXPECT_GE(items[i]->y(), captionBottom);
        if (i > 0) {
            // Each item starts no higher than the last row of the one before, so items stack
            // downward in item order.
            EXPECT_GE(items[i]->y(), items[i - 1]->geometry().bottom());
        }
        EXPECT_TRUE(group->Widget()->rect().contains(items[i]->geometry()));
    }

    EXPECT_FALSE(Get<vcl::TButton>("Button2")->Enabled());
    EXPECT_TRUE(Get<vcl::TButton>("Button1")->Enabled());
    EXPECT_TRUE(Any("Button1")->Widget()->isVisible());
    // Visible = False in the description clears both the class-library flag and the widget's
    // visibility.
    EXPECT_FALSE(Any("Hidden")->Visible());
    EXPECT_FALSE(Any("Hidden")->Widget()->isVisible());

    auto* timer = Get<vcl::TTimer>("Timer1");
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 250u);
    // OnTimer is bound to Tick at build time even though the timer starts disabled.
    EXPECT_TRUE(static_cast<bool>(timer->OnTimer));
}

TEST_F(FormTest, FontsFollowTheWindowUnlessTheControlHasItsOwn) {
    const QFont windowFont = form->Widget()->font();
    ASSERT_FALSE(windowFont.families().isEmpty());
    // The designed face comes first only where it is installed, so that the
    // font matcher never substitutes an unrelated face for it.
    const bool installed = QFontDatabase::hasFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(windowFont.families().front().toStdString(),
              installed ? "ＭＳ Ｐゴシック" : "IPAPGothic");
    // The fallback family is in the list whether or not the designed face is installed.
    EXPECT_TRUE(windowFont.families().contains("IPAPGothic"));
    struct Case {
        const char* name;
        int pixels;
        bool bold;
    };
    // Negative Font.Height values come out as pixel sizes: -12 gives 12 and -16 gives 16. Label2
    // and ButtonFail, with ParentFont False, take their own size and style but keep the window's
    // family list.
    for (const Case& c :
         {Case{"Label1", 12, false}, Case{"Label2", 16, true}, Case{"Button1", 12, false},
          Case{"ButtonFail", 11, false}, Case{"RadioA", 12, false}, Case{"Spin1", 12, false}}) {
        const QFont font = Any(c.name)->Widget()->font();
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.name;
        EXPECT_EQ(font.bold(), c.bold) << c.name;
        EXPECT_EQ(font.families(), windowFont.families()) << c.name;  // same face
    }
}

// A caption wider than its designed width is drawn narrowed into it, whole,
// in the window's own face.
TEST(NarrowedLabel, DrawsItsWholeCaptionWithinItsDesignedWidth) {
    const std::string bars = "| | | | | | | | | | | |";  // twelve strokes, easy to count
    // Creates a DemoForm owned by the application from a short description with just a font and
    // the given label blocks, then builds it.
    const auto build = [](const std::string& labels) {
        auto form = std::make_unique<DemoForm>(
            &testsupport::App(),
            "object F: TF\n  Font.Height = -12\n  Font.Name = 'ＭＳ Ｐゴシック'\n" + labels +
                "end\n");
        form->Build();
        return form;
    };
    // Writes one TLabel block with the given width, a height of 12 and the caption.
    const auto label = [](const char* name, int width, const std::string& caption) {
        return "  object " + std::string(name) + ": TLabel\n    Width = " + std::to_string(width) +
               "\n    Height = 12\n    Caption = '" + caption + "'\n  end\n";
    };
    // Strokes seen along the middle row of the label as drawn.
    const auto strokes = [](QWidget* widget) {
        // Counts runs of dark pixels, grey below 192, along the middle row. Each run is one
        // stroke, so a clipped or overlapping caption gives fewer than 12.
        const QImage image = widget->grab().toImage();
        int count = 0;
        bool inInk = false;
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = qGray(image.pixel(x, image.height() / 2)) < 192;
            if (ink && !inInk) ++count;
            inInk = ink;
        }
        return count;
    };
    // The caption's width as the face draws it without narrowing.
    const auto natural = [](QWidget* widget, const std::string& caption) {
        // A plain QLabel with the same font gives the unnarrowed width through its size hint.
        QLabel plain(QString::fromStdString(caption));
        plain.setFont(widget->font());
        return plain.sizeHint().width();
    };

    // At 200 pixels the probe label has room to spare, so it draws unnarrowed and yields the
    // natural width.
    const auto probe = build(label("L", 200, bars));
    const int full = natural(probe->Get<vcl::TLabel>("L")->Widget(), bars);
    ASSERT_EQ(strokes(probe->Get<vcl::TLabel>("L")->Widget()), 12);

    // Three labels: five pixels spare, three pixels short, and only 5 pixels wide.
    const auto form = build(label("Fits", full + 5, bars) + label("Narrowed", full - 3, bars) +
                            label("Least", 5, bars));
    struct Case {
        const char* name;
        int width;
    };
    for (const Case& c : {Case{"Fits", full}, Case{"Narrowed", full - 3},
                          Case{"Least", static_cast<int>(std::ceil(full * 0.8))}}) {
        QWidget* widget = form->Get<vcl::TLabel>(c.name)->Widget();
        EXPECT_EQ(widget->width(), c.width) << c.name;
        EXPECT_EQ(form->Get<vcl::TLabel>(c.name)->Width(), c.width) << c.name;
        EXPECT_EQ(strokes(widget), 12) << c.name;
        EXPECT_EQ(widget->font(), form->Widget()->font()) << c.name;  // no face of its own
    }
    // A new caption keeps the narrowing.
    auto* narrowed = form->Get<vcl::TLabel>("Narrowed");
    narrowed->SetCaption(bars + bars);
    vcl::Application->ProcessMessages();
    const int twice = natural(narrowed->Widget(), bars + bars);
    // After the caption is doubled, the width keeps the earlier ratio of design to natural width,
    // (full - 3) / full, applied to the new natural width within one pixel.
    EXPECT_NEAR(narrowed->Widget()->width(), twice * (full - 3) / static_cast<double>(full), 1.0);
    EXPECT_EQ(strokes(narrowed->Widget()), 24);
}

TEST_F(FormTest, TabOrderFollowsTabOrderWithinEachParent) {
    // Maps widgets to readable names; focus-chain widgets absent from the map, such as the group
    // boxes, are skipped.
    std::map<QWidget*, std::string> names;
    for (const char* n : {"Button1", "Button2", "ButtonFail", "Edit1", "Memo1", "RadioA", "RadioB",
                          "CheckBox1", "Spin1", "RadioC", "Hidden"})
        names[Any(n)->Widget()] = n;
    const auto items = Any("RadioGroup1")->Widget()->findChildren<QAbstractButton*>();
    // The radio group's item buttons are named by their index in findChildren order.
    for (int i = 0; i < items.size(); ++i) names[items[i]] = "Item" + std::to_string(i);

    Calls chain;
    QWidget* first = Any("Button2")->Widget();
    QWidget* w = first;
    // Walks Qt's focus chain once round from Button2; the cap of 100 ends the loop if the chain
    // never returns to the start.
    do {
        if (names.count(w) != 0) chain.push_back(names[w]);
        w = w->nextInFocusChain();
    } while (w != first && chain.size() < 100);
    // ButtonFail has no tab stop, so it is left out of the chain
    const Calls expected{"Button2", "Button1", "Edit1", "Memo1", "RadioB", "RadioA", "CheckBox1",
                         "Spin1",   "RadioC",  "Item0", "Item1", "Item2",  "Hidden"};
    Calls tabbed;
    for (const std::string& n : chain)
        if (n != "ButtonFail") tabbed.push_back(n);
    EXPECT_EQ(tabbed, expected);
    // TabStop False removes only tab focus; a click can still focus the button.
    EXPECT_FALSE(Any("ButtonFail")->Widget()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(Any("ButtonFail")->Widget()->focusPolicy() & Qt::ClickFocus);
}

TEST_F(FormTest, ButtonsAnswerOnlyWhenEnabled) {
    form->TakeCalls();
    // The disabled Button2 ignores both the simulated click and the direct Click() call, so only
    // Button1 is recorded, once per path.
    Click(Any("Button1"));
    Click(Any("Button2"));
    Get<vcl::TButton>("Button1")->Click();
    Get<vcl::TButton>("Button2")->Click();
    EXPECT_EQ(form->TakeCalls(), (Calls{"ButtonClick:Button1", "ButtonClick:Button1"}));
    Get<vcl::TButton>("Button2")->SetEnabled(true);
    Click(Any("Button2"));
    EXPECT_EQ(form->TakeCalls(), Calls{"ButtonClick:Button2"});
}

TEST_F(FormTest, RadioButtonsAreExclusiveAmongSiblingsAndClickWhenChecked) {
    auto* a = Get<vcl::TRadioButton>("RadioA");
    auto* b = Get<vcl::TRadioButton>("RadioB");
    auto* c = Get<vcl::TRadioButton>("RadioC");
    form->TakeCalls();

    // Checking an unchecked radio button fires RadioClick and clears its siblings in the same
    // parent only; RadioC, inside Inner, stays checked.
    Click(b);
    EXPECT_EQ(form->TakeCalls(), Calls{"RadioClick:RadioB"});
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(c->Checked());

    Click(b);  // already checked
    EXPECT_TRUE(form->TakeCalls().empty());
    EXPECT_TRUE(b->Checked());

    // A SetChecked(true) call fires RadioClick too, but only on a change, so the repeat does
    // nothing.
    a->SetChecked(true);
    EXPECT_EQ(form->TakeCalls(), Calls{"RadioClick:RadioA"});
    EXPECT_FALSE(b->Checked());
    a->SetChecked(true);
    EXPECT_TRUE(form->TakeCalls().empty());

    a->SetChecked(false);  // leaves none checked, without a click
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(b->Checked());
    EXPECT_TRUE(form->TakeCalls().empty());
    Click(a);
    EXPECT_EQ(form->TakeCalls(), Calls{"RadioClick:RadioA"});
    EXPECT_TRUE(c->Checked());  // a nested group box keeps its own choice
}

TEST_F(FormTest, CheckBoxClicksAtEveryChange) {
    auto* box = Get<vcl::TCheckBox>("CheckBox1");
    form->TakeCalls();
    // The check box fires CheckClick on each change from a click or from SetChecked. A SetChecked
    // to the current state fires nothing, so one click plus one real change gives two calls.
    Click(box);
    EXPECT_FALSE(box->Checked());
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(form->TakeCalls(), (Calls{"CheckClick:CheckBox1", "CheckClick:CheckBox1"}));
}

TEST_F(FormTest, RadioGroupClicksOnlyAtTheOperatorsChoice) {
    auto* group = Get<vcl::TRadioGroup>("RadioGroup1");
    const auto items = group->Widget()->findChildren<QAbstractButton*>();
    form->TakeCalls();

    // GroupClick fires only when an operator's click changes the index. Re-clicking the chosen
    // item and SetItemIndex from code, including -1 which clears every item, fire nothing.
    testsupport::ClickItem(group, 2);
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(form->TakeCalls(), Calls{"GroupClick:RadioGroup1"});
    testsupport::ClickItem(group, 2);
    EXPECT_TRUE(form->TakeCalls().empty());

    group->SetItemIndex(0);
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
    for (QAbstractButton* item : items) EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(form->TakeCalls().empty());

    testsupport::ClickItem(group, 1);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(form->TakeCalls(), Calls{"GroupClick:RadioGroup1"});
}

TEST_F(FormTest, EditReportsEveryChangeOfItsText) {
    auto* edit = Get<vcl::TEdit>("Edit1");
    form->TakeCalls();
    // Setting the same text fires nothing, while a different text fires EditChange once.
    edit->SetText("15.0");
    EXPECT_TRUE(form->TakeCalls().empty());
    edit->SetText("16");
    EXPECT_EQ(form->TakeCalls(), Calls{"EditChange:Edit1"});

    // Typed key by key, each accepted key changes the text and fires EditChange; keys past the
    // limit change nothing.
    testsupport::TypeInto(edit, "123456789");
    EXPECT_EQ(edit->Text(), "12345");  // MaxLength counts characters
    const Calls calls = form->TakeCalls();
    EXPECT_FALSE(calls.empty());
    for (const std::string& call : calls) EXPECT_EQ(call, "EditChange:Edit1");
    edit->SetText("");
    // Each of these characters is three UTF-8 bytes, yet five of the six are kept, the same count
    // as for the digits.
    for (const char* c : {"気", "温", "気", "温", "気", "温"})
        QTest::sendKeyEvent(QTest::Click, edit->Widget(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    EXPECT_EQ(edit->Text(), "気温気温気");
    // The calls from this typing are drained without being checked.
    form->TakeCalls();
}

TEST_F(FormTest, MemoLinesAreKeptInStepWithTheWidget) {
    auto* memo = Get<vcl::TMemo>("Memo1");
    auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
    // Lines is a reference to the live list, so edits through it reach the widget once events run.
    vcl::TStrings& lines = memo->Lines();
    // The widget shows the lines once the event loop has run.
    const auto shown = [edit] {
        vcl::Application->ProcessMessages();
        return edit->toPlainText().toStdString();
    };

    lines.Add("second");
    lines.Add("third");
    EXPECT_EQ(lines.Count(), 3);
    // Every line ends in a newline in the widget text, so three lines give three breaks and a
    // trailing empty block.
    EXPECT_EQ(shown(), "first\nsecond\nthird\n");
    lines.Delete(1);
    EXPECT_EQ(shown(), "first\nthird\n");
    lines.Delete(0);
    EXPECT_EQ(shown(), "third\n");
    EXPECT_EQ(lines.Strings(0), "third");

    lines.Add("a\nb");  // one line, whatever it holds
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(1), "a\nb");
    // An embedded break is shown as a space, so each list entry stays one block.
    EXPECT_EQ(shown(), "third\na b\n");
    EXPECT_EQ(edit->document()->blockCount(), 3);  // and the empty one after the last break
    lines.Delete(1);
    lines.Delete(0);
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(shown(), "");
    lines.Add("x");
    EXPECT_EQ(shown(), "x\n");
    // Out-of-range indexes throw vcl::Exception: index 1 with one line, and index -1.
    EXPECT_THROW(lines.Delete(1), vcl::Exception);
    EXPECT_THROW(lines.Strings(-1), vcl::Exception);
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(shown(), "");

    // A long log keeps its newest line in view.
    for (int i = 0; i < 60; ++i) lines.Add("line " + std::to_string(i));
    EXPECT_EQ(shown().substr(0, 7), "line 0\n");
    QScrollBar* bar = edit->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(edit->document()->isUndoAvailable());
}

// After any run of edits the memo shows what a widget handed the whole text at
// once shows: one block per line, wrapped at the width, the newest line in
// view, no selection, no undo history.
TEST_F(FormTest, MemoShowsItsLinesAsTheWholeTextWould) {
    auto* memo = Get<vcl::TMemo>("Memo1");
    auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
    vcl::TStrings& lines = memo->Lines();
    // The reference widget sits at the memo's place with its font, read-only and wrapping, with
    // scroll bars off. It gets the complete text in one setPlainText call, so equal viewport
    // pixels show the memo's step-by-step updates reached the same layout.
    QPlainTextEdit whole(edit->parentWidget());
    whole.setGeometry(edit->geometry());
    whole.setFont(edit->font());
    whole.setReadOnly(true);
    whole.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    whole.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    whole.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whole.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whole.show();

    using Edit = std::function<void(vcl::TStrings&)>;
    // Keeps at most the newest 15 lines by deleting from the front.
    const auto trim = [](vcl::TStrings& l) {
        while (l.Count() > 15) l.Delete(0);
    };
    // Adds a log-like line whose seconds cycle from 10 to 59 and value from 15 to 17: i = 52 gives
    // '12:00:12\t16.0'.
    const auto tick = [trim](vcl::TStrings& l, int i) {
        l.Add("12:00:" + std::to_string(10 + i % 50) + "\t" + std::to_string(15 + i % 3) + ".0");
        trim(l);
    };
    const struct {
        const char* what;
        Edit edit;
    } steps[] = {
        {"the designed line cut", [](vcl::TStrings& l) { l.Delete(0); }},
        {"a log filled past its cut",
         [tick](vcl::TStrings& l) {
             for (int i = 0; i < 20; ++i) tick(l, i);
         }},
        {"lines too long for the width",
         [trim](vcl::TStrings& l) {
             l.Add("ファイルが開けません ファイルが開けません ファイルが開けません");
             l.Add(std::string(80, 'w'));
             trim(l);
         }},
        {"status lines around sends",
         [tick, trim](vcl::TStrings& l) {
             l.Add("送信開始");
             tick(l, 1);
             l.Add("送信失敗");
             trim(l);
             l.Add("送信停止");
         }},
        {"the same line twice", [tick](vcl::TStrings& l) { tick(l, 7), tick(l, 7); }},
        {"more lines cut than added",
         [](vcl::TStrings& l) {
             l.Add("one");
             l.Delete(0);
             l.Delete(0);
         }},
        {"a stop's and a start's lines cut with the oldest at the next tick",
         [tick](vcl::TStrings& l) {
             for (int i = 0; i < 15; ++i) tick(l, i);
             for (const char* line : {"送信停止", "送信開始", "送信停止", "送信開始"}) l.Add(line);
             vcl::Application->ProcessMessages();
             tick(l, 20);  // one line in, five out
         }},
        {"a tick while the widget is hidden",
         [tick, edit](vcl::TStrings& l) {
             // The widget is hidden across an update and a run of the event loop, so the change
             // arrives while it is not shown.
             edit->hide();
             tick(l, 4);
             vcl::Application->ProcessMessages();
             edit->show();
         }},
        {"a selection made before a tick",
         [tick, edit](vcl::TStrings& l) {
             // Selects the whole document; the checks below require the selection to be gone after
             // the update.
             QTextCursor all = edit->textCursor();
             all.select(QTextCursor::Document);
             edit->setTextCursor(all);
             tick(l, 2);
         }},
        {"line breaks inside lines",
         [](vcl::TStrings& l) {
             // \r, \r\n and U+2029 each become spaces in the expected text: 'c\rd\r\n' is expected
             // as 'c d' followed by two spaces.
             l.Add("a\nb");
             l.Add("c\rd\r\n");
             l.Add("e\u2029f");
         }},
        {"empty lines", [](vcl::TStrings& l) { l.Add(""), l.Add(""), l.Add("after"); }},
        {"lines deleted from the middle and the end",
         [](vcl::TStrings& l) {
             // With Count lines, this removes the middle one, then the last, then the one before
             // the new last; it needs at least three lines to start.
             l.Delete(l.Count() / 2);
             l.Delete(l.Count() - 1);
             l.Delete(l.Count() - 2);
         }},
        {"text put into the widget by other hands",
         [tick, edit](vcl::TStrings& l) {
             // Text appended straight to the widget is not in the list, and the expected text
             // holds only list lines, so the next update must drop it.
             edit->appendPlainText("not a line");
             tick(l, 3);
         }},
        {"a long run",
         [tick](vcl::TStrings& l) {
             for (int i = 0; i < 1000; ++i) {
                 if (i % 7 == 0) l.Add("ファイルが開けません ファイルが開けません");
                 tick(l, i);
             }
         }},
        {"a long run shown tick by tick, the text written whole now and then",
         [tick](vcl::TStrings& l) {
             // ProcessMessages after each tick lets every update reach the widget before the next
             // one.
             for (int i = 0; i < 600; ++i) {
                 tick(l, i);
                 vcl::Application->ProcessMessages();
             }
         }},
        {"all deleted one by one",
         [](vcl::TStrings& l) {
             while (l.Count() > 0) l.Delete(0);
         }},
        {"one empty line shown, then another line",
         [](vcl::TStrings& l) {
             l.Add("");
             vcl::Application->ProcessMessages();
             l.Add("x");
         }},
        {"cleared, then new lines", [](vcl::TStrings& l) { l.Clear(), l.Add("a"), l.Add("b"); }},
        {"the last line deleted", [](vcl::TStrings& l) { l.Delete(1), l.Delete(0); }},
    };
    // Steps run in order on the same list, each starting from the previous one's lines. After
    // each, the memo must hold one block per line plus the trailing empty one, sit at the bottom
    // and draw the reference's pixels. It must also have no selection and no undo history.
    for (const auto& step : steps) {
        step.edit(lines);
        vcl::Application->ProcessMessages();
        QString expected;
        // Each line becomes one row ending in '\n', with any \n, \r or U+2029 inside it turned
        // into a space.
        for (int i = 0; i < lines.Count(); ++i)
            expected += QString::fromStdString(lines.Strings(i))
                            .replace('\n', ' ')
                            .replace('\r', ' ')
                            .replace(QChar::ParagraphSeparator, ' ') +
                        '\n';
        EXPECT_EQ(edit->toPlainText().toStdString(), expected.toStdString()) << step.what;
        EXPECT_EQ(edit->document()->blockCount(), lines.Count() + 1) << step.what;
        whole.setPlainText(expected);
        // The reference is scrolled to its bottom, the view the memo must keep after each step.
        whole.verticalScrollBar()->setValue(whole.verticalScrollBar()->maximum());
        vcl::Application->ProcessMessages();
        EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum())
            << step.what;
        EXPECT_EQ(edit->viewport()->grab().toImage(), whole.viewport()->grab().toImage())
            << step.what;
        EXPECT_FALSE(edit->textCursor().hasSelection()) << step.what;
        EXPECT_FALSE(edit->document()->isUndoAvailable()) << step.what;
    }
}

// OnPaint follows the form's own surface, shown again or resized; a control
// that repaints itself paints no part of the form.
TEST_F(FormTest, OnPaintRunsWhenTheFormItselfIsPainted) {
    QWidget* window = form->Widget();
    // Counts FormPaint calls caused by one action, after the event loop has run.
    const auto paints = [this](const std::function<void()>& what) {
        const int before = form->paints;
        what();
        vcl::Application->ProcessMessages();
        return form->paints - before;
    };
    // Repainting a child or changing a label caption must not reach OnPaint.
    EXPECT_EQ(paints([this] { Get<vcl::TLabel>("Label1")->Widget()->repaint(); }), 0);
    EXPECT_EQ(paints([this] { Get<vcl::TButton>("Button2")->Widget()->repaint(); }), 0);
    EXPECT_EQ(paints([this] { Get<vcl::TLabel>("Label2")->SetCaption("changed"); }), 0);
    EXPECT_GT(paints([window] {
                  window->hide();
                  window->show();
              }),
              0);
    // Widening by one pixel exposes new form surface, which must paint the form.
    EXPECT_GT(paints([window] { window->resize(window->width() + 1, window->height()); }), 0);
}

TEST_F(FormTest, CloseAsksOnCloseWhichMayKeepTheWindow) {
    form->TakeCalls();
    // caNone keeps the window open after OnClose; caHide hides it, and Visible follows the widget.
    form->closeAction = vcl::TCloseAction::caNone;
    form->Close();
    EXPECT_EQ(form->TakeCalls(), Calls{"FormClose:DemoForm"});
    EXPECT_TRUE(form->Widget()->isVisible());
    form->closeAction = vcl::TCloseAction::caHide;
    form->Close();
    EXPECT_EQ(form->TakeCalls(), Calls{"FormClose:DemoForm"});
    EXPECT_FALSE(form->Widget()->isVisible());
    EXPECT_FALSE(form->Visible());
}

TEST_F(FormTest, ClosingTheMainFormEndsTheMessageLoop) {
    // Only closing the main form ends Run, so the fixture's form must be the main form.
    ASSERT_EQ(testsupport::App().MainForm(), form.get());
    form->TakeCalls();
    // The closes are queued with a zero delay so they run inside Run's loop. The first keeps the
    // window through caNone; the second, with no override, closes it and Run returns.
    QTimer::singleShot(0, [this] {
        form->closeAction = vcl::TCloseAction::caNone;
        form->Close();  // kept open: the loop goes on
        form->closeAction.reset();
        form->Close();
    });
    testsupport::App().Run();
    EXPECT_EQ(form->TakeCalls(), (Calls{"FormClose:DemoForm", "FormClose:DemoForm"}));
    EXPECT_FALSE(form->Widget()->isVisible());
}

}  // namespace

namespace {

TEST_F(FormTest, OpenDialogTakesTheNameOnlyWhenConfirmed) {
    auto* dialog = Get<vcl::TOpenDialog>("OpenDialog1");
    dialog->SetFileName("/tmp/old.txt");
    std::string offered;
    // Execute passes the current file name to the hook by reference and returns its result. When
    // the hook returns false, the name it wrote is dropped.
    vcl::TOpenDialog::SetExecuteHook([&offered](std::string& name) {
        offered = name;
        name = "/tmp/no such file.txt";
        return false;
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(offered, "/tmp/old.txt");
    EXPECT_EQ(dialog->FileName(), "/tmp/old.txt");
    vcl::TOpenDialog::SetExecuteHook([](std::string& name) {
        name = "/tmp/no such file.txt";
        return true;
    });
    // On confirmation the name is taken even though no such file exists.
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->FileName(), "/tmp/no such file.txt");
    // The hook is set through the class, not the instance, so it is cleared with nullptr to keep
    // later tests from reaching it.
    vcl::TOpenDialog::SetExecuteHook(nullptr);
}

}  // namespace
