// The application object: its title, its error box and the guard around
// every call from Qt into the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <stdexcept>
#include <string_view>

#include "demo_form.h"
#include "forms.h"

namespace {

using testsupport::ErrorBox;

// A full stop is appended only when the last byte compares greater than '.'. '!' and '-' sort
// below it and stay bare, and a message already ending in '.' is left alone. '/', digits, letters
// and the final byte of a multibyte UTF-8 character sort above it and gain one. An empty message
// stays empty.
TEST(ErrorBoxText, AddsAFullStopAfterALastByteThatSortsAfterIt) {
    struct Case {
        const char* message;
        const char* text;
    };
    for (const Case& c : {
             Case{"", ""},
             Case{"abc", "abc."},
             Case{"abc.", "abc."},
             Case{"abc!", "abc!"},  // '!' sorts before '.'
             Case{"a-", "a-"},
             Case{"a/", "a/."},
             Case{"12", "12."},
             Case{"送信失敗", "送信失敗."},
         })
        EXPECT_EQ(vcl::TApplication::ErrorBoxText(c.message), c.text) << c.message;
}

// The title is the last path component, cut before its first '.' and lowered after its first
// character, which is kept as is even when multibyte. For example, 'AirTemp.Node.exe' gives
// 'Airtemp' and 'PROJECT1' gives 'Project1'. A dot in a directory name is ignored, and a leading
// dot leaves an empty title.
TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstFullStopAndLowered) {
    struct Case {
        const char* path;
        const char* title;
    };
    for (const Case& c : {
             Case{"/usr/local/bin/airtemp_node", "airtemp_node"},
             Case{"/opt/Nodes/AirTemp.Node.exe", "Airtemp"},
             Case{"PROJECT1", "Project1"},
             Case{"./x.y/Solar", "Solar"},
             Case{"/bin/ÄBC", "Äbc"},
             Case{"/bin/.hidden", ""},
         })
        EXPECT_EQ(vcl::TApplication::TitleFromFileName(c.path), c.title) << c.path;
    EXPECT_EQ(testsupport::App().Title, "vcl_test");  // from the running executable
    // The global vcl::Application points at the same object the test support hands out.
    EXPECT_EQ(vcl::Application, &testsupport::App());
}

class GuardTest : public testing::Test {
protected:
    // Each test gets a fresh demo form, and boxes left over from building it or from earlier tests
    // are drained so that counts start at zero.
    void SetUp() override {
        form = testsupport::MakeForm<vcltest::DemoForm>();
        testsupport::TakeErrorBoxes();
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<vcltest::DemoForm> form;
};

TEST_F(GuardTest, AnExceptionInAHandlerEndsInTheErrorBox) {
    struct Case {
        std::function<void()> fail;
        const char* text;
    };
    // Only vcl::Exception and its subclasses give their message, passed through ErrorBoxText. An
    // empty message, a standard exception and a thrown int all give an empty text, yet a box is
    // still shown for each.
    const std::vector<Case> cases{
        {[] { throw vcl::Exception("abc"); }, "abc."},
        {[] { throw vcl::EConvertError("'x' is not a valid integer value"); },
         "'x' is not a valid integer value."},
        {[] { throw vcl::Exception("値が不正です"); }, "値が不正です."},
        {[] { throw vcl::Exception(""); }, ""},
        // Anything that is no class-library exception shows no text.
        {[] { throw std::runtime_error("boom"); }, ""},
        {[] { throw 42; }, ""},
    };
    // Each click runs the handler through the guard: exactly one box per failure, captioned with
    // the application title.
    for (const Case& c : cases) {
        form->fail = c.fail;
        testsupport::Click(form->Get<vcl::TControl>("ButtonFail"));
        const auto boxes = testsupport::TakeErrorBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].caption, "vcl_test");
        EXPECT_EQ(boxes[0].text, c.text);
    }
    // The window goes on answering.
    form->TakeCalls();
    testsupport::Click(form->Get<vcl::TControl>("Button1"));
    EXPECT_EQ(form->TakeCalls(), std::vector<std::string>{"ButtonClick:Button1"});
}

TEST_F(GuardTest, CallGuardedLetsNothingThrough) {
    // bad_alloc is caught like any other exception and gives one empty box; the call that throws
    // nothing adds none, so the total is one.
    EXPECT_NO_THROW(vcl::CallGuarded([] { throw std::bad_alloc(); }));
    EXPECT_NO_THROW(vcl::CallGuarded([] {}));
    const auto boxes = testsupport::TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "");
}

class FailingCreate : public vcltest::DemoForm {
public:
    explicit FailingCreate(vcl::TComponent* owner) : DemoForm(owner) {
        // Registers a FormCreate that throws, after DemoForm's constructor has added its own; the
        // test relies on this one being what OnCreate calls.
        Methods.Add("FormCreate", [](vcl::TObject*) { throw vcl::Exception("no address"); });
    }
};

// The OnCreate failure goes through the guard to a box with the full stop added, while the form is
// still returned and visible.
TEST(CreateForm, AnExceptionInOnCreateIsShownAndTheWindowStays) {
    testsupport::TakeErrorBoxes();
    auto form = testsupport::MakeForm<FailingCreate>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    const auto boxes = testsupport::TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "no address.");
}

class UnknownClassForm : public vcltest::DemoForm {
public:
    // The description names an unregistered class, so reading it fails while the form is built.
    explicit UnknownClassForm(vcl::TComponent* owner)
        : DemoForm(owner, "object F: TF\n  object X: TNoSuchClass\n  end\nend\n") {}
};

TEST(CreateForm, AFailureWhileBuildingGoesToTheCallerAndLeavesNoForm) {
    testsupport::TakeErrorBoxes();
    const int before = testsupport::App().ComponentCount();
    UnknownClassForm* form = nullptr;
    // CreateForm passes the EReadError on instead of showing it. It leaves the out-parameter null
    // and no partly built form among the application's components, so the count matches the one
    // taken before.
    EXPECT_THROW(testsupport::App().CreateForm(form), vcl::EReadError);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(testsupport::App().ComponentCount(), before);
    EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());  // the start-up shows it
}

}  // namespace

namespace {

TEST(ApplicationIcon, IsThePictureGiven) {
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    // SetIcon takes encoded image bytes; here a BMP is written into an in-memory buffer.
    ASSERT_TRUE(picture.save(&buffer, "BMP"));

    testsupport::App().SetIcon(
        std::string_view(bmp.constData(), static_cast<std::size_t>(bmp.size())));
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage shown = icon.pixmap(48, 48).toImage();
    ASSERT_EQ(shown.size(), QSize(48, 48));
    // The centre pixel must keep the exact fill colour, which the lossless BMP encoding preserves.
    EXPECT_EQ(shown.pixelColor(24, 24), QColor(200, 30, 40));
}

}  // namespace
