#include "windspeed/Unit1.h"

#include <cmath>

#include "crt/crt.h"
#include "embedded/windspeed_form.h"
#include "node/CurveAngle.h"

namespace windspeed {

TForm1* Form1 = nullptr;

namespace {
constexpr integer::IntegerOptions kOptions{.HasRadioRnd2 = true, .StartResetsRunState = true};
constexpr long double kPhaseStep = 0.005L;  // of a turn
}  // namespace

TForm1::TForm1(vcl::TComponent* Owner)
    : integer::TIntegerNodeForm(Owner, embedded::windspeed_form(), kOptions) {}

std::int32_t TForm1::FluctuationValue(const std::string& minText, const std::string& maxText) {
    const integer::IntRange r = RangeOfTexts(minText, maxText);
    const double angle =
        node::CurveAngle(static_cast<long double>(FluctPhase) * 360.0f * kPhaseStep);
    // The phase moves on by 1 to 15 steps; a multiple of 15 moves it by one.
    FluctPhase += 1;
    FluctPhase += crt::rand() % (FluctPhase % 15 + 1);
    FluctPhase %= 200;
    const long double s = std::sin(static_cast<long double>(angle)) * r.half + r.mid;
    const int lift = (crt::rand() % 15) / 10;  // one time in three
    std::int32_t v = integer::Truncate(s + lift);
    // A jump of two or more against the last value sent goes halfway.
    const std::int64_t jump = static_cast<std::int64_t>(PrevValue) - v;
    if (jump >= 2 || jump <= -2)
        v = static_cast<std::int32_t>((static_cast<std::int64_t>(PrevValue) + v) / 2);
    if (v > r.hi) v = r.hi;
    if (v < r.lo) v = r.lo;
    return v;
}

}  // namespace windspeed
