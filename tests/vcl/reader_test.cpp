// The form reader: the values it accepts and the faults it refuses.
#include <gtest/gtest.h>

#include <QWidget>

#include "demo_form.h"
#include "forms.h"

namespace {

using vcltest::DemoForm;

std::string Form(const std::string& body) { return "object F: TF\n" + body + "end\n"; }

TEST(FormReader, ReadsEveryKindOfValue) {
    // The text opens with a UTF-8 byte order mark that the reader has to skip; the caption joins a
    // doubled quote (one apostrophe), a #-character code and a second string continued with + on
    // the next line, and the rest covers signed integers, an empty string, a list holding an empty
    // item and a set written with odd spacing.
    const std::string text = "\xEF\xBB\xBF" + Form(R"(  Caption = 'It''s '#12354 +
    ' and more'
  object L1: TLabel
    Left = -5
    Top = +3
    Caption = ''
  end
  object M1: TMemo
    Lines.Strings = (
      'one'
      ''
      'it''s'#33)
  end
  object C1: TCheckBox
    State = cbUnchecked
    Font.Style = [ fsBold ,fsItalic ]
  end
)");
    // Parsing happens in Build; the refusal test relies on this by constructing outside the try
    // and building inside it.
    DemoForm form(&testsupport::App(), text);
    form.Build();
    EXPECT_EQ(form.Caption(), "It's あ and more");
    auto* label = form.Get<vcl::TLabel>("L1");
    EXPECT_EQ(label->Left(), -5);
    EXPECT_EQ(label->Top(), 3);
    EXPECT_EQ(label->Caption(), "");
    // The empty middle item is kept as its own line, and the trailing #33 joins the string before
    // it, so the last line reads "it's!".
    EXPECT_EQ(testsupport::Lines(form.Get<vcl::TMemo>("M1")),
              (std::vector<std::string>{"one", "", "it's!"}));
    auto* box = form.Get<vcl::TCheckBox>("C1");
    EXPECT_FALSE(box->Checked());
    EXPECT_TRUE(box->Widget()->font().bold());
    EXPECT_TRUE(box->Widget()->font().italic());
}

// Thing takes only Port itself and hands every other name to TComponent; Left = 8 in the form text
// therefore has to be accepted by the base, since the build is expected to succeed.
class Thing : public vcl::TComponent {
public:
    using TComponent::TComponent;
    bool SetProperty(const std::string& name, const vcl::TPropValue& value) override {
        if (name != "Port") return TComponent::SetProperty(name, value);
        port = value.AsInt();
        return true;
    }
    // -1 means Port was never set, so a reader that skips the property fails the check against
    // 16520.
    int port = -1;
};

TEST(FormReader, MakesRegisteredClassesOwnedByTheForm) {
    vcl::TWinControl* parentSeen = nullptr;
    bool made = false;
    // The factory is given the owner and the parent control; it records the parent to show the
    // form itself is passed, and it builds the Thing with that owner.
    vcl::RegisterComponentClass("TThing", [&](vcl::TComponent* owner, vcl::TWinControl* parent) {
        made = true;
        parentSeen = parent;
        return new Thing(owner);
    });
    DemoForm form(&testsupport::App(),
                  Form("  object Thing1: TThing\n    Port = 16520\n    Left = 8\n  end\n"));
    form.Build();
    EXPECT_TRUE(made);
    EXPECT_EQ(parentSeen, &form);
    auto* thing = form.Get<Thing>("Thing1");
    EXPECT_EQ(thing->Owner(), &form);
    EXPECT_EQ(thing->port, 16520);
}

// Each case must make Build throw EReadError, and every listed fragment must appear in its
// message. 70000 parses as an integer yet is refused as a bound, with the property named;
// 99999999999 does not parse as an integer at all, so only its line is checked.
TEST(FormReader, RefusesWhatItCannotBuild) {
    struct Case {
        const char* fault;
        std::string text;
        std::vector<const char*> named;  // the message names these
    };
    const std::vector<Case> cases{
        {"unknown class", Form("  object X1: TNoSuch\n  end\n"), {"line 2", "X1", "TNoSuch"}},
        {"unknown property",
         Form("  object L1: TLabel\n    Colour = 1\n  end\n"),
         {"line 3", "L1.Colour"}},
        {"missing handler",
         Form("  object B1: TButton\n    OnClick = NoSuchHandler\n  end\n"),
         {"line 3", "B1.OnClick", "NoSuchHandler"}},
        {"event the class lacks",
         Form("  object L1: TLabel\n    OnClick = ButtonClick\n  end\n"),
         {"line 3", "L1.OnClick"}},
        {"handler of another form",
         Form("  object B1: TButton\n    OnClick = FormClose\n  end\n"),
         {"line 3", "FormClose"}},
        {"handler given as text", Form("  OnCreate = 'FormCreate'\n"), {"line 2", "OnCreate"}},
        {"value of another kind", Form("  Caption = 5\n"), {"line 2", "F.Caption"}},
        {"not an integer", Form("  object L1: TLabel\n    Left = 1.5\n  end\n"), {"line 3"}},
        {"integer out of range",
         Form("  object L1: TLabel\n    Width = 99999999999\n  end\n"),
         {"line 3"}},
        {"bounds out of range",
         Form("  object L1: TLabel\n    Width = 70000\n  end\n"),
         {"line 3", "L1.Width"}},
        {"unterminated string", Form("  Caption = 'abc\n"), {"line 2"}},
        {"missing '='", Form("  Caption 'x'\n"), {"line 2"}},
        {"missing end", "object F: TF\n  object L1: TLabel\n", {"end"}},
        {"text after the end", Form("") + "object G: TG\nend\n", {"line 3"}},
        {"component inside a label",
         Form("  object L1: TLabel\n    object L2: TLabel\n    end\n  end\n"),
         {"line 3", "L1"}},
        {"two components of one name",
         Form("  object L1: TLabel\n  end\n  object L1: TButton\n  end\n"),
         {"line 4", "L1"}},
        {"unsupported position", Form("  Position = poDefault\n"), {"line 2", "poDefault"}},
        {"unsupported border icon",
         Form("  BorderIcons = [biSystemMenu, biFoo]\n"),
         {"line 2", "biFoo"}},
        {"font colour", Form("  Font.Color = clRed\n"), {"line 2", "clRed"}},
        {"font style", Form("  Font.Style = [fsShadow]\n"), {"line 2", "fsShadow"}},
        {"grey check box",
         Form("  object C1: TCheckBox\n    State = cbGrayed\n  end\n"),
         {"line 3", "cbGrayed"}},
        {"list of numbers",
         Form("  object M1: TMemo\n    Lines.Strings = (\n      1)\n  end\n"),
         {"line 4"}},
        {"character code out of range", Form("  Caption = #1114112\n"), {"line 2"}},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh form, so what one text leaves behind cannot affect the next.
        DemoForm form(&testsupport::App(), c.text);
        try {
            form.Build();
            // This line runs only when Build returned without throwing.
            ADD_FAILURE() << c.fault << ": built";
        } catch (const vcl::EReadError& e) {
            for (const char* name : c.named)
                EXPECT_NE(e.Message().find(name), std::string::npos)
                    << c.fault << ": " << e.Message();
        }
    }
}

// Get checks both the name and the class: a wrong class or an unknown name throws EComponentError
// instead of handing back a pointer.
TEST(FormReader, TheCodeFindsOnlyControlsOfTheExpectedClass) {
    DemoForm form(&testsupport::App(), Form("  object L1: TLabel\n  end\n"));
    form.Build();
    EXPECT_NE(form.Get<vcl::TLabel>("L1"), nullptr);
    EXPECT_THROW(form.Get<vcl::TButton>("L1"), vcl::EComponentError);
    EXPECT_THROW(form.Get<vcl::TLabel>("L2"), vcl::EComponentError);
}

}  // namespace
