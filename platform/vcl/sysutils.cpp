/*
 * Turns doubles into decimal text by scaling them in 80-bit long double to 18 decimal digits,
 * rounding those to at most 15 significant digits and laying them out in fixed or exponent form.
 * Strict number texts are parsed back through std::from_chars. ReadFormatSettingsFromLocale reads
 * the decimal separator, hour style, time separator and AM/PM strings from the C locale into the
 * global FormatSettings, which the number and time functions read on every call, so it (or a test
 * setting the fields) has to run before them. Text crosses between UTF-8 and the locale's codeset
 * through iconv descriptors cached per thread, and anything that cannot be converted becomes '?'.
 */
#include "vcl/sysutils.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Expand counts on an integer below 10^18 being exact in the 64-bit significand (10^18 < 2^64).
static_assert(LDBL_MANT_DIG == 64, "the number texts need the 80-bit extended format");

namespace vcl {

// Until ReadFormatSettingsFromLocale or a test assigns it, this holds the TFormatSettings
// defaults.
TFormatSettings FormatSettings;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---- Decimal digits of a double ---------------------------------------------

// 10^18-E spans 10^-291 (DBL_MAX) to 10^341 (the smallest denormal), with room
// for the exponent estimate to be one off.
constexpr int kMaxPower = 350;

// Returns 10^n with n clamped to 0..kMaxPower, so a negative n gives 1; Scale passes the magnitude
// and chooses multiply or divide. The table is built once, on the first call.
long double PowerOfTen(int n) {
    static const std::array<long double, kMaxPower + 1> table = [] {
        std::array<long double, kMaxPower + 1> t{};
        // Exact up to 10^27 (5^27 still fits the 64-bit significand).
        long double p = 1.0L;
        // p stays exact through k = 27 because 10^27 = 2^27 x 5^27 and 5^27 fits in 64 bits.
        for (int k = 0; k <= 27; ++k, p *= 10.0L) t[k] = p;
        // Beyond, the correctly rounded value.
        for (int k = 28; k <= kMaxPower; ++k) {
            const std::string s = "1e" + std::to_string(k);
            // Parsing each power from text gives the nearest long double directly, so the rounding
            // error of repeated multiplication does not build up.
            std::from_chars(s.data(), s.data() + s.size(), t[k]);
        }
        return t;
    }();
    return table[std::clamp(n, 0, kMaxPower)];
}

// A negative n divides by the table power instead of multiplying by a reciprocal, which would add
// its own rounding; for example Scale(1.5, -2) = 1.5 / 100.
long double Scale(long double m, int n) { return n >= 0 ? m * PowerOfTen(n) : m / PowerOfTen(-n); }

// |x| as 0.d1...d18 x 10^exponent, d1 non-zero; x finite and non-zero.
struct Digits18 {
    std::array<char, 18> digits;
    int exponent;
};

// Example: 0.5 gives log10 = -0.30, so e = 0 and p = 0.5 x 10^18 = 5e17, which is in range; the
// digits are "500000000000000000" with exponent 0, meaning 0.5 x 10^0.
Digits18 Expand(double x) {
    const long double m = std::fabs(static_cast<long double>(x));
    // Near a power of ten the log10 estimate can be one off, so the loop moves e until p has
    // exactly 18 integer digits.
    int e = static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1;
    long double p = Scale(m, 18 - e);
    for (int guard = 0; guard < 4; ++guard) {
        if (p >= 1e18L)
            ++e;
        else if (p < 1e17L)
            --e;
        else
            break;
        p = Scale(m, 18 - e);
    }
    // Rounding can lift a p such as 999999999999999999.6 to 10^18; dividing by ten then restores
    // 18 digits and moves the exponent up by one.
    long double r = std::nearbyint(p);  // ties to even
    if (r >= 1e18L) {
        r /= 10.0L;
        ++e;
    }
    // r is below 10^18, which is below 2^64, so the conversion is defined.
    auto n = static_cast<std::uint64_t>(r);
    Digits18 d{};
    for (int i = 17; i >= 0; --i, n /= 10) d.digits[i] = static_cast<char>('0' + n % 10);
    d.exponent = e;
    return d;
}

// The first `keep` digits, rounded half away from zero on the next one, with
// trailing zeros removed; a carry past the first digit gives "1" and exponent+1.
std::string RoundTo(const Digits18& d, int keep, int& exponent) {
    // A negative keep means the value lies below the last kept place. An empty result tells the
    // callers it rounds to zero. keep may be at most 17, because digits[keep] is read.
    if (keep < 0) return {};
    std::string kept(d.digits.data(), static_cast<std::size_t>(keep));
    if (d.digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        // All kept digits were 9, or keep was 0. Example: 0.006 kept to two decimals has exponent
        // -2 and keep 0; digit '6' rounds up to "1" with exponent -1, which prints as 0.01.
        if (i < 0) {
            ++exponent;
            return "1";
        }
        ++kept[static_cast<std::size_t>(i)];
    }
    while (!kept.empty() && kept.back() == '0') kept.pop_back();
    return kept;
}

// Callers check for nullptr, which every finite value returns.
const char* SpecialText(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    return nullptr;
}

// digits must not be empty. The exponent counts the digits before the point in 0.d1... form, so
// d.ddd takes exponent - 1; digits "1" with exponent 16 give "1E15".
std::string ExponentLayout(bool negative, const std::string& digits, int exponent) {
    std::string out = negative ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) {
        out += FormatSettings.DecimalSeparator;
        out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent - 1);
    return out;
}

// The first `exponent` digits, zero-padded, or "0" below 1.
std::string IntegerPart(const std::string& digits, int exponent) {
    // Example: digits "125" give "12500" with exponent 5 and "12" with exponent 2.
    if (exponent <= 0) return "0";
    std::string out = digits.substr(0, static_cast<std::size_t>(exponent));
    out.resize(static_cast<std::size_t>(exponent), '0');
    return out;
}

// ---- Text to double -----------------------------------------------------------

// digits x 10^exponent, correctly rounded; false when it leaves the double range
// (a non-zero value that would become 0 or infinite).
bool DecimalToDouble(std::string digits, std::int64_t exponent, double& value) {
    // Digits made up only of zeros give 0 for any exponent, so that exponent is never checked.
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        value = 0.0;
        return true;
    }
    digits.erase(0, first);
    // lead is the power of ten just above the first significant digit. Beyond +-400 the value is
    // far outside the double range, so it is rejected before building a text with a huge exponent.
    const std::int64_t lead = exponent + static_cast<std::int64_t>(digits.size());
    if (lead > 400 || lead < -400) return false;
    digits += 'e';
    digits += std::to_string(exponent);
    // Example: digits "0125" with exponent -2 become "125e-2", which is 1.25. A result that
    // overflows or falls to zero is reported through ec, which turns into false.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    return ec == std::errc();
}

// ---- Locale texts -----------------------------------------------------------

bool IsUtf8(const char* codeset) {
    // Codeset names are compared without case, in both spellings.
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// iconv_open returns this value on failure, and Converter also uses it to mean that no descriptor
// is open.
iconv_t NoDescriptor() { return reinterpret_cast<iconv_t>(-1); }

// Converts the whole of `in`, or returns false and leaves `out` as it was.
bool ConvertWhole(iconv_t cd, std::string_view in, std::string& out) {
    // Resets the shift state, so state left by an earlier conversion on the same cached descriptor
    // does not carry into this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Four output bytes for each input byte, plus room for a closing shift sequence.
    std::string buffer(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());  // iconv's signature; it does not write
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    // Flushes any shift sequence the target encoding needs at the end. out is appended to only
    // after both calls succeed.
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    out.append(buffer.data(), buffer.size() - dstLeft);
    return true;
}

// Owns one iconv descriptor for one (to, from) pair and reopens it only when the pair changes; it
// cannot be copied, so the descriptor is closed exactly once.
class Converter {
public:
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { Close(); }

    // The descriptor from `from` to `to`, kept while the pair stays the same.
    iconv_t Get(const char* to, const char* from) {
        if (key_ != std::string(to) + '\n' + from) {
            Close();
            key_ = std::string(to) + '\n' + from;
            // A failed open stays cached as NoDescriptor for this pair, so it is not retried until
            // the pair changes; callers test the result.
            cd_ = iconv_open(to, from);
        }
        return cd_;
    }

private:
    void Close() {
        if (cd_ != NoDescriptor()) iconv_close(cd_);
        cd_ = NoDescriptor();
    }
    std::string key_;
    iconv_t cd_ = NoDescriptor();
};

// A locale string (such as AM_STR) in UTF-8, as every other text is kept.
std::string LocaleToUtf8(const char* text) {
    // nl_langinfo's CODESET reflects the current LC_CTYPE, so each call checks it again instead of
    // caching it.
    const char* codeset = nl_langinfo(CODESET);
    if (IsUtf8(codeset)) return text;
    // Each thread gets its own descriptor, because a descriptor carries conversion state between
    // calls.
    thread_local Converter converter;
    const iconv_t cd = converter.Get("UTF-8", codeset);
    std::string out;
    if (cd != NoDescriptor() && ConvertWhole(cd, text, out)) return out;
    // ConvertWhole left out empty, so this fallback starts clean; ASCII bytes are kept and every
    // other byte becomes '?'.
    for (const char* p = text; *p; ++p) out += static_cast<unsigned char>(*p) < 0x80 ? *p : '?';
    return out;
}

// Length of the well-formed UTF-8 sequence at s[i]; 0 when it is ill-formed,
// with `bad` set to the length of its maximal ill-formed prefix (at least 1).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, std::size_t& bad) {
    // i must be inside s. The lo/hi limits on the second byte reject overlong forms (E0, F0),
    // surrogates (ED) and values beyond U+10FFFF (F4). C0, C1, F5 and above, and stray
    // continuation bytes return 0 with bad = 1.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    bad = 1;
    if (lead < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // A truncated sequence such as E2 82 at the end fails here with bad = 2, so the caller
        // skips both bytes and writes a single '?'.
        if (i + k >= s.size()) return 0;
        const unsigned char c = b(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
        bad = k + 1;
    }
    return need + 1;
}

// ---- Time format --------------------------------------------------------------

struct FormatItem {
    // An item is either a strftime field (field set, conversion and flags) or a run of literal
    // text.
    bool field = false;
    char conversion = 0;  // the strftime letter of a field
    std::string flags;    // of a field
    std::string text;     // of a literal
};

// Views into the caller's strings, which have to outlive the parse.
struct TimeFormats {
    std::string_view time;  // T_FMT, for %X
    std::string_view ampm;  // T_FMT_AMPM, for %r
};

// '\0' is excluded because strchr would find the set's terminator.
bool OneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Flattens a strftime format into items and expands %T, %R, %r and %X in place. At depth 3 those
// letters stay as plain fields, so a T_FMT that contains %X cannot recurse forever.
void ParseTimeFormat(std::string_view format, const TimeFormats& formats, int depth,
                     std::vector<FormatItem>& items) {
    const auto literal = [&](std::string_view text) {
        // Neighbouring literal characters merge into one item, so a separator between two fields
        // is a single item such as ":".
        if (items.empty() || items.back().field) items.push_back({});
        items.back().text += text;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literal(format.substr(i, 1));
            continue;
        }
        std::string flags;
        ++i;
        while (i < format.size() && OneOf(format[i], "-_0^#")) flags += format[i++];
        // Width digits and the E/O modifiers are skipped and not recorded.
        while (i < format.size() && (IsDigit(format[i]) || format[i] == 'E' || format[i] == 'O'))
            ++i;
        // A '%' at the end of the format is dropped.
        if (i >= format.size()) break;
        const char c = format[i];
        if (c == '%') {
            literal("%");
        } else if (depth < 3 && OneOf(c, "TRrX")) {
            std::string_view expansion = formats.time;
            if (c == 'T') expansion = "%H:%M:%S";
            if (c == 'R') expansion = "%H:%M";
            // An empty T_FMT_AMPM falls back to "%I:%M:%S %p"; "%r" then yields the items I, ":",
            // M, ":", S, " ", p.
            if (c == 'r') expansion = formats.ampm.empty() ? "%I:%M:%S %p" : formats.ampm;
            ParseTimeFormat(expansion, formats, depth + 1, items);
        } else {
            items.push_back({true, c, flags, {}});
        }
    }
}

bool IsAsciiPunctuation(char c) {
    // c | 0x20 folds upper-case letters to lower case. Bytes at or above 0x80 fail the range test.
    return c > ' ' && c < 0x7F && !IsDigit(c) && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// n must be 0..99; every caller clamps it first.
std::string TwoDigits(int n) {
    std::string s(2, '0');
    s[0] = static_cast<char>('0' + n / 10);
    s[1] = static_cast<char>('0' + n % 10);
    return s;
}

}  // namespace

// ---- Regional settings ----------------------------------------------------------

void ApplyTimeFormat(TFormatSettings& settings, std::string_view timeFormat,
                     std::string_view ampmFormat) {
    std::vector<FormatItem> items;
    // timeFormat also serves as the %X expansion, so a T_FMT that refers to itself expands one
    // level deep.
    ParseTimeFormat(timeFormat, {timeFormat, ampmFormat}, 0, items);
    const auto isHour = [](const FormatItem& it) {
        return it.field && OneOf(it.conversion, "HIkl");
    };
    const auto hour = std::find_if(items.begin(), items.end(), isHour);
    // Only the first hour field decides the settings; without one, settings stays untouched.
    if (hour == items.end()) return;

    const bool padded = hour->conversion == 'H' || hour->conversion == 'I';
    const bool noPad = hour->flags.find_first_of("-_") != std::string::npos;
    const bool zeroPad = hour->flags.find('0') != std::string::npos;
    // Examples: "%H" gives a leading zero, "%-I" and "%k" do not, and "%0k" does.
    settings.HourLeadingZero = zeroPad || (padded && !noPad);
    settings.TwentyFourHour = hour->conversion == 'H' || hour->conversion == 'k';

    const auto next = hour + 1;
    // The separator is taken only when exactly one punctuation character stands between the hour
    // and a %M field. "%H.%M" gives ".", while "%Hh%M" (a letter) and "%H%M" (nothing) give ":".
    const bool separated = next != items.end() && next + 1 != items.end() && !next->field &&
                           next->text.size() == 1 && IsAsciiPunctuation(next->text[0]) &&
                           (next + 1)->field && (next + 1)->conversion == 'M';
    settings.TimeSeparator = separated ? next->text : std::string(":");

    // The designator counts as first only when %p or %P comes before the hour, as in "%p
    // %I:%M:%S".
    settings.DesignatorFirst = std::any_of(items.begin(), hour, [](const FormatItem& it) {
        return it.field && (it.conversion == 'p' || it.conversion == 'P');
    });
}

void ReadFormatSettingsFromLocale() {
    // Starts from the defaults, so a field the locale does not supply keeps its default, and
    // FormatSettings changes in one assignment.
    TFormatSettings s;
    const char* radix = nl_langinfo(RADIXCHAR);
    // A radix longer than one byte cannot fit the one-char separator, so '.' is kept.
    if (std::strlen(radix) == 1) s.DecimalSeparator = radix[0];
    // Copied at once, because the next nl_langinfo call may overwrite the returned buffer.
    const std::string timeFormat = nl_langinfo(T_FMT);
    const std::string ampmFormat = nl_langinfo(T_FMT_AMPM);
    ApplyTimeFormat(s, timeFormat, ampmFormat);
    s.TimeAMString = LocaleToUtf8(nl_langinfo(AM_STR));
    s.TimePMString = LocaleToUtf8(nl_langinfo(PM_STR));
    FormatSettings = s;
}

// ---- Number texts -----------------------------------------------------------

std::string FloatToStrFixed(double value, int decimals) {
    if (const char* special = SpecialText(value)) return special;
    // decimals is clamped to 0..18, so keep stays at most 15 and RoundTo's index stays inside the
    // 18 digits.
    decimals = std::clamp(decimals, 0, 18);
    std::string digits;
    int exponent = 0;
    if (value != 0) {
        const Digits18 d = Expand(value);
        exponent = d.exponent;
        // Keeps the digits down to the last decimal, at most 15 significant ones. Example: 13.25
        // with one decimal keeps 3; the next digit is '5', so it rounds half away from zero to
        // "133", which prints as 13.3.
        digits = RoundTo(d, std::min(exponent + decimals, 15), exponent);
    }
    if (digits.empty()) exponent = 0;
    // When nothing survives rounding the exponent is reset and the sign dropped, so -0.001 with
    // one decimal prints "0.0", not "-0.0".
    const bool negative = value < 0 && !digits.empty();
    // More than 15 integer digits, for example after a carry from fifteen 9s, give "1" with
    // exponent 16, written "1E15".
    if (exponent > 15) return ExponentLayout(negative, digits, exponent);

    std::string out = negative ? "-" : "";
    out += IntegerPart(digits, exponent);
    if (decimals > 0) {
        std::string fraction;
        // Below 0.1 the fraction starts with -exponent zeros; 0.01 comes from "0" + "1".
        if (exponent < 0)
            fraction = std::string(static_cast<std::size_t>(-exponent), '0') + digits;
        else if (digits.size() > static_cast<std::size_t>(exponent))
            fraction = digits.substr(static_cast<std::size_t>(exponent));
        // Pads with zeros, or cuts, to exactly decimals places.
        fraction.resize(static_cast<std::size_t>(decimals), '0');
        out += FormatSettings.DecimalSeparator;
        out += fraction;
    }
    return out;
}

std::string FloatToStr(double value) {
    if (const char* special = SpecialText(value)) return special;
    if (value == 0) return "0";
    const Digits18 d = Expand(value);
    int exponent = d.exponent;
    const std::string digits = RoundTo(d, 15, exponent);
    const bool negative = value < 0;
    // Plain layout is used for exponents -3..15, so 0.0001 prints as "0.0001" but 0.00001
    // (exponent -4) prints as "1E-5".
    if (exponent < -3 || exponent > 15) return ExponentLayout(negative, digits, exponent);

    std::string out = negative ? "-" : "";
    out += IntegerPart(digits, exponent);
    const auto whole = static_cast<std::size_t>(std::max(exponent, 0));
    // A whole number such as 12 gets no separator at all.
    if (digits.size() > whole) {
        out += FormatSettings.DecimalSeparator;
        if (exponent < 0) out.append(static_cast<std::size_t>(-exponent), '0');
        out.append(digits, whole);
    }
    return out;
}

double StrToFloat(std::string_view text) {
    const auto fail = [&]() -> EConvertError {
        return EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    };
    const char separator = FormatSettings.DecimalSeparator;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    std::string digits;
    std::int64_t exponent = 0;
    for (; i < n && IsDigit(text[i]); ++i) digits += text[i];
    // Only the regional separator is accepted, so "1,5" with '.' stops at the comma and fails at
    // the end check.
    if (i < n && text[i] == separator) {
        // Each fraction digit lowers the exponent, so "12.5" becomes digits "125" with exponent
        // -1.
        for (++i; i < n && IsDigit(text[i]); ++i, --exponent) digits += text[i];
    }
    // ".5" passes because the fraction digits count; "." or "-" alone fail.
    if (digits.empty()) throw fail();

    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i >= n || !IsDigit(text[i])) throw fail();
        std::int64_t e = 0;
        for (; i < n && IsDigit(text[i]); ++i)
            if (e < 1'000'000'000) e = e * 10 + (text[i] - '0');
        exponent += expNegative ? -e : e;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) throw fail();

    double value = 0.0;
    if (!DecimalToDouble(std::move(digits), exponent, value)) throw fail();
    // The sign is applied after conversion, so "-0" gives -0.0.
    return negative ? -value : value;
}

std::string IntToStr(std::int32_t value) {
    // 16 bytes hold the longest int32 text, "-2147483648".
    std::array<char, 16> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    return std::string(buffer.data(), end);
}

std::int32_t StrToInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    // Neither spaces nor other characters are allowed; a sign alone or an empty text fails.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) negative = text[i++] == '-';
    if (i >= text.size())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        // Stops once the magnitude passes 2^31, before more digits could overflow the int64.
        if (!IsDigit(text[i]) || magnitude > kLimit)
            throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    // The limit is 2^31 for negatives and 2^31 - 1 otherwise, so "-2147483648" passes and
    // "2147483648" fails.
    if (magnitude > (negative ? kLimit : kLimit - 1))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// ---- Time text ----------------------------------------------------------------

std::string TimeToStr(const std::tm& localTime) {
    const TFormatSettings& fs = FormatSettings;
    // Out-of-range fields are clamped; seconds may reach 60 for a leap second.
    const int hour24 = std::clamp(localTime.tm_hour, 0, 23);
    int hour = hour24;
    // On a 12-hour clock, 0 becomes 12 and 13 becomes 1.
    if (!fs.TwentyFourHour) {
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    // Minutes and seconds always have two digits. Example: 13:45:00 on a 12-hour clock without a
    // leading zero gives "1:45:00 PM", or "PM 1:45:00" when DesignatorFirst is set.
    std::string time = fs.HourLeadingZero || hour >= 10 ? TwoDigits(hour) : std::to_string(hour);
    time += fs.TimeSeparator;
    time += TwoDigits(std::clamp(localTime.tm_min, 0, 59));
    time += fs.TimeSeparator;
    time += TwoDigits(std::clamp(localTime.tm_sec, 0, 60));
    if (fs.TwentyFourHour) return time;
    const std::string& designator = hour24 < 12 ? fs.TimeAMString : fs.TimePMString;
    return fs.DesignatorFirst ? designator + ' ' + time : time + ' ' + designator;
}

std::string TimeToStrNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If localtime_r fails, a zeroed tm is formatted, which is midnight.
    if (!localtime_r(&now, &local)) local = std::tm{};
    return TimeToStr(local);
}

// ---- ANSI code page -------------------------------------------------------------

std::string ToAnsiCodePage(std::string_view utf8) {
    const char* codeset = nl_langinfo(CODESET);
    const bool identity = IsUtf8(codeset);
    thread_local Converter converter;
    // With a UTF-8 locale no descriptor is needed, but ill-formed bytes are still replaced.
    const iconv_t cd = identity ? NoDescriptor() : converter.Get(codeset, "UTF-8");
    const bool canConvert = cd != NoDescriptor();

    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t bad = 1;
        const std::size_t length = Utf8SequenceLength(utf8, i, bad);
        if (length == 0) {
            out += '?';
            i += bad;
            continue;
        }
        const std::string_view character = utf8.substr(i, length);
        i += length;
        if (identity) {
            out += character;
        } else if (!canConvert) {
            // Without a descriptor only ASCII characters survive.
            out += length == 1 ? character[0] : '?';
        } else if (!ConvertWhole(cd, character, out)) {
            out += '?';
        }
    }
    return out;
}

}  // namespace vcl
