#include "log_screen.h"
#include "rainfall/Unit1.h"

namespace screen {

INSTANTIATE_TYPED_TEST_SUITE_P(Rainfall, LogOnScreen, testing::Types<rainfall::TForm1>);

using RainLabelOnScreen = LogOnScreen<rainfall::TForm1>;

// Choosing the run-length mode sets rain, and the label shows it only once the
// window itself is painted; the rain buttons show it at once.
TEST_F(RainLabelOnScreen, ShowsTheRunLengthChoiceAtTheNextPaintOfTheWindow) {
    QWidget* label = form->Label7->Widget();
    const QImage noRain = testsupport::ScreenPixels(label);
    testsupport::Click(form->RadioRnd2);
    ASSERT_TRUE(form->RainFlag);
    testsupport::RunEvents(800);
    EXPECT_EQ(testsupport::PixelDifference(testsupport::ScreenPixels(label), noRain), "")
        << "the label changed without a paint of the window";

    testsupport::ExposeWindow(form->Widget());
    const QImage rain = testsupport::ScreenPixels(label);
    EXPECT_NE(testsupport::PixelDifference(rain, noRain), "") << "an expose left the label";
    EXPECT_EQ(form->Label7->Caption(), "降雨ON");

    testsupport::Click(form->RadioFix);
    testsupport::Click(form->ButtonRainOff);
    EXPECT_EQ(testsupport::PixelDifference(testsupport::ScreenPixels(label), noRain), "");
    testsupport::Click(form->ButtonRainOn);
    EXPECT_EQ(testsupport::PixelDifference(testsupport::ScreenPixels(label), rain), "");
}

}  // namespace screen
