// The strict and lenient conversions of typed texts and value-file lines. None
// may crash; the strict ones raise nothing but EConvertError; and each result
// agrees with the C library's own reading wherever the two syntaxes meet.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "check.h"
#include "crt/crt.h"
#include "vcl/sysutils.h"

using fuzzcheck::Quote;

namespace {

// Space matches the C locale's isspace set: blank, tab, newline, vertical tab, form feed and
// carriage return (0x09 to 0x0D).
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Comparing bit patterns tells 0 from -0 and lets a NaN match a NaN with the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Seventeen significant digits are enough to tell any two doubles apart in a report.
std::string Show(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

// The strict syntax written out on its own: blanks, sign, digits around one
// separator, exponent, blanks. Gives the number in strtod's form, or nothing.
std::optional<std::string> StrictSyntax(std::string_view t, char separator) {
    // Only blanks are trimmed here, not tabs or newlines.
    std::size_t i = 0;
    std::size_t end = t.size();
    while (i < end && t[i] == ' ') ++i;
    while (end > i && t[end - 1] == ' ') --end;
    std::string out;
    if (i < end && (t[i] == '+' || t[i] == '-')) out += t[i++];
    int digits = 0;
    for (; i < end && Digit(t[i]); ++i, ++digits) out += t[i];
    if (i < end && t[i] == separator)
        for (out += '.', ++i; i < end && Digit(t[i]); ++i, ++digits) out += t[i];
    // Digits on either side of the separator count, so ".5" and "5." pass while "." alone fails.
    if (digits == 0) return std::nullopt;
    if (i < end && (t[i] == 'e' || t[i] == 'E')) {
        out += 'e';
        if (++i < end && (t[i] == '+' || t[i] == '-')) out += t[i++];
        int exponentDigits = 0;
        for (; i < end && Digit(t[i]); ++i, ++exponentDigits) out += t[i];
        // An exponent letter with no digits after it, as in "1e" or "1e+", is refused.
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != end) return std::nullopt;
    return out;
}

void CheckStrToFloat(const std::string& text, char separator) {
    const std::optional<std::string> syntax = StrictSyntax(text, separator);
    double value = 0;
    bool converted = true;
    try {
        value = vcl::StrToFloat(text);
    } catch (const vcl::EConvertError&) {
        converted = false;
    }
    if (!syntax) {
        FUZZ_CHECK(!converted, "StrToFloat(" + Quote(text) + ") = " + Show(value));
        return;
    }
    // errno is cleared so that an ERANGE is known to come from this strtod call.
    errno = 0;
    const double expected = std::strtod(syntax->c_str(), nullptr);
    // Only overflow to infinity and underflow to zero may be refused; a subnormal result that
    // strtod flags with ERANGE must still convert.
    const bool outOfRange = errno == ERANGE && (std::isinf(expected) || expected == 0);
    if (converted)
        FUZZ_CHECK(SameBits(value, expected), "StrToFloat(" + Quote(text) + ") = " + Show(value) +
                                                  ", strtod " + Show(expected));
    else
        FUZZ_CHECK(outOfRange, "StrToFloat(" + Quote(text) + ") refused a number in range");
}

// What the lenient atof must give: strtod's reading, except where atof's
// syntax is narrower (no hex, INF and NAN in capitals right after a sign).
void CheckAtof(const std::string& text) {
    const double value = crt::atof(text);
    // Also applied to the reference that strtod reads, so both sides stop at the first NUL.
    const std::string c = text.substr(0, text.find('\0'));  // strtod stops there too
    std::size_t i = 0;
    while (i < c.size() && Space(c[i])) ++i;
    const bool sign = i < c.size() && (c[i] == '+' || c[i] == '-');
    const bool negative = sign && c[i] == '-';
    const std::string_view rest = std::string_view(c).substr(i + (sign ? 1 : 0));
    const std::string what = "atof(" + Quote(text) + ") = " + Show(value);
    if (sign && rest.starts_with("INF")) {
        FUZZ_CHECK(std::isinf(value) && std::signbit(value) == negative, what);
        return;
    }
    if (sign && rest.starts_with("NAN")) {
        FUZZ_CHECK(std::isnan(value), what);
        return;
    }
    std::string reference = c;
    // Spellings strtod accepts but atof does not, such as lowercase "inf" or an unsigned "NAN",
    // must read as 0.
    if (!rest.empty() && std::strchr("iInN", rest[0]) != nullptr) {
        FUZZ_CHECK(value == 0, what);
        return;
    }
    // The reference keeps the leading blanks, the sign and only the "0", e.g. "  -0x1p3" becomes "
    // -0", which strtod reads as -0.
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        reference.resize(static_cast<std::size_t>(rest.data() - c.data()) + 1);  // up to the 0
    const double expected = std::strtod(reference.c_str(), nullptr);
    FUZZ_CHECK(SameBits(value, expected), what + ", strtod " + Show(expected));
}

void CheckAtol(const std::string& text) {
    const std::string c = text.substr(0, text.find('\0'));
    const long long wide = std::strtoll(c.c_str(), nullptr, 10);  // saturates to 64 bits
    // E.g. "99999999999" gives 99999999999 from strtoll, clamped to 2147483647.
    const long long expected = std::clamp<long long>(wide, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max());
    const std::int32_t value = crt::atol(text);
    FUZZ_CHECK(value == expected, "atol(" + Quote(text) + ") = " + std::to_string(value) +
                                      ", expected " + std::to_string(expected));
}

void CheckStrToInt(const std::string& text) {
    std::optional<std::int32_t> expected;
    const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Expects at most one sign and then only digits: no blanks, and neither "" nor a bare "+".
    if (text.size() > start && text.find_first_not_of("0123456789", start) == std::string::npos) {
        errno = 0;
        const long long wide = std::strtoll(text.c_str(), nullptr, 10);
        // A value outside int32 leaves expected empty, so StrToInt must raise EConvertError for
        // it.
        if (errno != ERANGE && wide >= std::numeric_limits<std::int32_t>::min() &&
            wide <= std::numeric_limits<std::int32_t>::max())
            expected = static_cast<std::int32_t>(wide);
    }
    try {
        const std::int32_t value = vcl::StrToInt(text);
        // Checked both ways: a value from StrToInt must equal the expected one, and a refusal is
        // allowed only when there is none.
        FUZZ_CHECK(expected && *expected == value,
                   "StrToInt(" + Quote(text) + ") = " + std::to_string(value));
    } catch (const vcl::EConvertError&) {
        FUZZ_CHECK(!expected,
                   "StrToInt(" + Quote(text) + ") refused " + std::to_string(expected.value_or(0)));
    }
}

}  // namespace

// Input: one byte choosing the regional decimal separator, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no separator byte, so it is skipped.
    if (size == 0) return 0;
    // Only the lowest bit of the first byte chooses the separator.
    const char separator = (data[0] & 1) ? ',' : '.';
    vcl::FormatSettings.DecimalSeparator = separator;
    // The rest is the text, embedded NULs included, and the same text goes to all four checks.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckStrToFloat(text, separator);
    CheckAtof(text);
    CheckAtol(text);
    CheckStrToInt(text);
    return 0;
}
