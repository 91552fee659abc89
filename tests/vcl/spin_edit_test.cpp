// The spin edit's reading of whatever text the operator left in it.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>

#include "demo_form.h"
#include "forms.h"

namespace {

// The fixture builds the demo form and takes its spin edit, and each case sets its own bounds.
class SpinEditTest : public testing::Test {
protected:
    void SetUp() override {
        form = testsupport::MakeForm<vcltest::DemoForm>();
        spin = form->Get<vcl::TCSpinEdit>("Spin1");
    }
    void TearDown() override {
        form.reset();
        // No error box may have been shown: text the spin edit cannot read has to fall back
        // silently and not be reported.
        EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());
    }
    void Bounds(std::int32_t lo, std::int32_t hi) {
        spin->SetMinValue(lo);
        spin->SetMaxValue(hi);
    }

    std::unique_ptr<vcltest::DemoForm> form;
    vcl::TCSpinEdit* spin = nullptr;
};

struct ReadCase {
    std::int32_t lo, hi;
    const char* text;
    std::int32_t value;      // read while the operator is still in the control
    const char* shown;       // the text after that read
    const char* afterLeave;  // the text once the focus has left
};

// Text that cannot be read as a 32-bit integer ("abc", "1.5", "2147483648") reads as the minimum:
// 0 in 0..127, 5 in 5..99999. A read never clamps, so "-5" in 0..127 reads -5, and only leaving
// the control turns it into 0. With bounds 0..0 or 10..10 nothing is clamped at all.
TEST_F(SpinEditTest, ReadsTheTextAndClampsWhenTheFocusLeaves) {
    for (const ReadCase& c : {
             ReadCase{0, 127, "12", 12, "12", "12"}, ReadCase{0, 127, "", 0, "0", "0"},
             ReadCase{0, 127, "abc", 0, "0", "0"}, ReadCase{0, 127, "1.5", 0, "0", "0"},
             ReadCase{0, 127, "99999999999", 0, "0", "0"}, ReadCase{0, 127, "-5", -5, "-5", "0"},
             ReadCase{0, 127, "200", 200, "200", "127"}, ReadCase{5, 99999, "abc", 5, "5", "5"},
             ReadCase{5, 99999, "0", 0, "0", "5"}, ReadCase{0, 0, "-5", -5, "-5", "-5"},
             ReadCase{0, 0, "-2147483648", INT32_MIN, "-2147483648", "-2147483648"},
             ReadCase{0, 0, "2147483648", 0, "0", "0"},
             ReadCase{10, 10, "42", 42, "42", "42"},  // equal bounds clamp nothing
         }) {
        const std::string label =
            std::string(c.text) + " in " + std::to_string(c.lo) + ".." + std::to_string(c.hi);
        Bounds(c.lo, c.hi);
        spin->SetText(c.text);
        EXPECT_EQ(spin->Text(), c.text) << label;  // any text is taken as typed
        // The read also rewrites the text to the number it produced, which is why the next check
        // expects c.shown and not c.text.
        EXPECT_EQ(spin->GetValue(), c.value) << label;
        EXPECT_EQ(spin->Text(), c.shown) << label;

        // The text is typed again, and the check below expects what remains once the focus has
        // left the control.
        testsupport::TypeInto(spin, c.text);
        EXPECT_EQ(spin->Text(), c.afterLeave) << label;
    }
}

// The first two clamps show the demo form's own bounds, 0..127; once the bounds are 0..0, even
// INT32_MIN is kept.
TEST_F(SpinEditTest, SetValueClampsToTheBounds) {
    spin->SetValue(500);
    EXPECT_EQ(spin->Text(), "127");
    spin->SetValue(-1);
    EXPECT_EQ(spin->Text(), "0");
    Bounds(0, 0);
    spin->SetValue(INT32_MIN);
    EXPECT_EQ(spin->Value(), INT32_MIN);
}

// Steps saturate at the int32 limits and do not wrap. An out-of-range "200" steps up to the bound
// 127, not 201. Unreadable "abc" is read as 0 and then stepped to 1.
TEST_F(SpinEditTest, ArrowsStepFromTheValueAndSaturate) {
    struct Case {
        std::int32_t lo, hi;
        const char* text;
        Qt::Key key;
        const char* after;
    };
    for (const Case& c : {
             Case{0, 0, "2147483647", Qt::Key_Up, "2147483647"},
             Case{0, 0, "-2147483648", Qt::Key_Down, "-2147483648"},
             Case{0, 0, "-1", Qt::Key_Up, "0"},
             Case{0, 127, "5", Qt::Key_Down, "4"},
             Case{0, 127, "127", Qt::Key_Up, "127"},
             Case{0, 127, "200", Qt::Key_Up, "127"},
             Case{0, 127, "abc", Qt::Key_Up, "1"},
             Case{0, 127, "0", Qt::Key_Down, "0"},
         }) {
        Bounds(c.lo, c.hi);
        spin->SetText(c.text);
        QTest::keyClick(spin->Widget(), c.key);
        EXPECT_EQ(spin->Text(), c.after) << c.text << (c.key == Qt::Key_Up ? " up" : " down");
    }
}

}  // namespace
