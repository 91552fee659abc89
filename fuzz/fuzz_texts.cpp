// The number texts of any double: the fixed-point texts with 1 and 2 decimals
// that are logged and sent, and the general text of the step buttons. Each has
// its form, stays within a rounding step of the double, and reads back (strict
// conversion, else atof, as the window reads it) to a double with the same text.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "check.h"
#include "crt/crt.h"
#include "vcl/sysutils.h"

using fuzzcheck::Quote;

namespace {

std::string Show(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double ReadBack(const std::string& text) {
    try {
        return vcl::StrToFloat(text);
    } catch (const vcl::EConvertError&) {
        return crt::atof(text);
    }
}

bool Digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// -?digits[sep digits][E-?digits]; `decimals` >= 0 also fixes the number of
// fraction digits of the plain form.
bool WellFormed(std::string_view t, char separator, int decimals) {
    if (t == "INF" || t == "-INF" || t == "NAN") return true;
    if (t.starts_with('-')) t.remove_prefix(1);
    std::string_view exponent;
    if (const auto e = t.find('E'); e != std::string_view::npos) {
        exponent = t.substr(e + 1);
        t = t.substr(0, e);
        if (exponent.starts_with('-')) exponent.remove_prefix(1);
        if (!Digits(exponent) || (exponent.size() > 1 && exponent[0] == '0')) return false;
    }
    const auto sep = t.find(separator);
    const std::string_view whole = t.substr(0, sep);
    if (!Digits(whole) || (whole.size() > 1 && whole[0] == '0' && exponent.empty())) return false;
    if (sep == std::string_view::npos) return decimals <= 0 || !exponent.empty();
    const std::string_view fraction = t.substr(sep + 1);
    if (!Digits(fraction)) return false;
    return decimals < 0 || !exponent.empty() ||
           fraction.size() == static_cast<std::size_t>(decimals);
}

// The decimal number that the text names lies beyond the double range.
bool BeyondRange(std::string text, char separator) {
    for (char& c : text)
        if (c == separator) c = '.';
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    return errno == ERANGE && std::isinf(v);
}

void CheckText(double x, const char* name, const std::function<std::string(double)>& format,
               int decimals, char separator) {
    const std::string text = format(x);
    const std::string what = std::string(name) + "(" + Show(x) + ") = " + Quote(text);
    FUZZ_CHECK(WellFormed(text, separator, decimals) && text.size() <= 24, what);
    if (std::isnan(x)) FUZZ_CHECK(text == "NAN", what);
    if (std::isinf(x)) FUZZ_CHECK(text == (x > 0 ? "INF" : "-INF"), what);

    const double back = ReadBack(text);
    // Without a sign, INF and NAN are no numbers to either conversion.
    if (text == "INF" || text == "NAN") {
        FUZZ_CHECK(back == 0, what + " reads back as " + Show(back));
        return;
    }
    // The strict conversion refuses what lies beyond the double range (at the
    // top, where 15 digits round up past the largest double); atof reads it.
    if (BeyondRange(text, separator)) {
        FUZZ_CHECK(SameBits(back, crt::atof(text)), what + " reads back as " + Show(back));
        return;
    }
    FUZZ_CHECK(format(back) == text,
               what + " reads back as " + Show(back) + ", whose text is " + Quote(format(back)));
    if (std::isfinite(x)) {
        const double step = decimals > 0 ? 0.5 * std::pow(10.0, -decimals) : 0.0;
        FUZZ_CHECK(std::fabs(back - x) <= step + std::fabs(x) * 1e-14 + 1e-300,
                   what + " is far from the double");
    }
}

}  // namespace

// Input: the 8 bytes of a double, then one byte choosing the decimal separator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double x = 0;
    std::memcpy(&x, data, std::min(size, sizeof x));
    const char separator = size > sizeof x && (data[sizeof x] & 1) ? ',' : '.';
    vcl::FormatSettings.DecimalSeparator = separator;
    CheckText(
        x, "FloatToStrFixed1", [](double v) { return vcl::FloatToStrFixed(v, 1); }, 1, separator);
    CheckText(
        x, "FloatToStrFixed2", [](double v) { return vcl::FloatToStrFixed(v, 2); }, 2, separator);
    CheckText(
        x, "FloatToStr", [](double v) { return vcl::FloatToStr(v); }, -1, separator);
    return 0;
}
