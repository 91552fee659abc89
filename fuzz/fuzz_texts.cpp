// The number texts of any double: the fixed-point texts with 1 and 2 decimals
// that are logged and sent, and the general text of the step buttons. Each is
// the text worked out from the double's exact decimal expansion, and reads
// back (strict conversion, else atof, as the window reads it) to a double with
// the same text.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check.h"
#include "crt/crt.h"
#include "tests/support/number_oracle.h"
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

// The decimal number that the text names lies beyond the double range.
bool BeyondRange(std::string text, char separator) {
    for (char& c : text)
        if (c == separator) c = '.';
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    return errno == ERANGE && std::isinf(v);
}

std::string Either(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " or ") + Quote(t);
    return out;
}

void CheckText(double x, const char* name, const std::function<std::string(double)>& format,
               const std::vector<std::string>& expected, char separator) {
    const std::string text = format(x);
    const std::string what = std::string(name) + "(" + Show(x) + ") = " + Quote(text);
    FUZZ_CHECK(std::find(expected.begin(), expected.end(), text) != expected.end(),
               what + ", expected " + Either(expected));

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
}

}  // namespace

// Input: the 8 bytes of a double, then one byte choosing the decimal separator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double x = 0;
    std::memcpy(&x, data, std::min(size, sizeof x));
    const char separator = size > sizeof x && (data[sizeof x] & 1) ? ',' : '.';
    vcl::FormatSettings.DecimalSeparator = separator;
    CheckText(
        x, "FloatToStrFixed1", [](double v) { return vcl::FloatToStrFixed(v, 1); },
        oracle::FixedTexts(x, 1, separator), separator);
    CheckText(
        x, "FloatToStrFixed2", [](double v) { return vcl::FloatToStrFixed(v, 2); },
        oracle::FixedTexts(x, 2, separator), separator);
    CheckText(
        x, "FloatToStr", [](double v) { return vcl::FloatToStr(v); },
        oracle::GeneralTexts(x, separator), separator);
    return 0;
}
