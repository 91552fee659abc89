// Expected number texts and file values, worked out apart from the code under
// test: the value texts from the double's exact decimal expansion (the C
// library prints every digit of it), the lenient reading of a line through
// the C library's own strtod. Used by the fault tests and the fuzz targets.
#pragma once

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace oracle {

inline std::uint64_t PowerOfTen(int n) {
    std::uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// |x| = 0.n x 10^e with n of 18 digits (10^17 <= n < 10^18).
struct Digits18 {
    std::uint64_t n;
    int e;
};

// The 18-digit expansions of |x| (finite, non-zero) that a correct formatter
// may make. The texts round from the 18 digits made in extended precision,
// which are the exact expansion rounded to nearest, give or take a fraction of
// the last digit: where the exact rest lies near half a digit, both neighbours
// count.
inline std::vector<Digits18> Expansions18(double x) {
    // A double's exact expansion has at most 767 significant digits.
    constexpr int kDigits = 800;
    char text[kDigits + 32];
    std::snprintf(text, sizeof text, "%.*e", kDigits - 1, std::fabs(x));
    std::string digits(1, text[0]);
    digits.append(text + 2, kDigits - 1);
    const int e = std::atoi(text + kDigits + 2) + 1;  // after "d." and the digits, then 'e'
    std::uint64_t n = 0;
    for (int i = 0; i < 18; ++i) n = n * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    const int rest = std::stoi(digits.substr(18, 6));  // in millionths of the 18th digit
    std::vector<Digits18> out;
    const auto add = [&](std::uint64_t m) {
        if (m == PowerOfTen(18))
            out.push_back({PowerOfTen(17), e + 1});
        else
            out.push_back({m, e});
    };
    if (rest < 750000) add(n);
    if (rest > 250000) add(n + 1);
    return out;
}

// q x 10^s: the expansion kept to k digits, half away from zero.
struct Kept {
    std::uint64_t q;
    int s;
};

inline Kept KeepDigits(const Digits18& d, int k) {
    if (k < 0) return {0, 0};
    const std::uint64_t unit = PowerOfTen(18 - k);
    std::uint64_t q = d.n / unit;
    if (d.n % unit >= unit / 2) ++q;
    return {q, d.e - k};
}

inline std::string WithoutTrailingZeros(std::string digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

// "d[.ddd]E<exponent>", the digits without trailing zeros.
inline std::string ExponentText(const std::string& sign, const std::string& digits, int exponent,
                                char separator) {
    std::string out = sign + digits[0];
    if (digits.size() > 1) out += separator + digits.substr(1);
    return out + "E" + std::to_string(exponent);
}

inline const char* SpecialText(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    return nullptr;
}

template <class Text>
std::vector<std::string> EachExpansion(double x, Text text) {
    std::vector<std::string> out;
    for (const Digits18& d : Expansions18(x)) {
        std::string t = text(d);
        if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(std::move(t));
    }
    return out;
}

// The fixed-point texts with `decimals` decimals (0 to 3) and 15 significant
// digits at most; one, or two where the 18th digit lies at a half.
inline std::vector<std::string> FixedTexts(double x, int decimals, char separator = '.') {
    if (const char* special = SpecialText(x)) return {special};
    const std::string zero =
        decimals > 0 ? "0" + std::string(1, separator) + std::string(decimals, '0') : "0";
    if (x == 0) return {zero};
    const std::string sign = x < 0 ? "-" : "";
    return EachExpansion(x, [&](const Digits18& d) {
        const Kept kept = KeepDigits(d, std::min(d.e + decimals, 15));
        if (kept.q == 0) return zero;
        const std::string digits = std::to_string(kept.q);
        const int e = static_cast<int>(digits.size()) + kept.s;  // digits before the point
        if (e > 15) return ExponentText(sign, WithoutTrailingZeros(digits), e - 1, separator);
        // The kept digits end at or before the last decimal.
        const std::uint64_t scaled = kept.q * PowerOfTen(kept.s + decimals);
        std::string out = sign + std::to_string(scaled / PowerOfTen(decimals));
        if (decimals > 0) {
            const std::string fraction = std::to_string(scaled % PowerOfTen(decimals));
            out += separator + std::string(decimals - fraction.size(), '0') + fraction;
        }
        return out;
    });
}

// The general texts with 15 significant digits: plain from 0.0001 to below
// 1E15 (after the rounding), else with an exponent.
inline std::vector<std::string> GeneralTexts(double x, char separator = '.') {
    if (const char* special = SpecialText(x)) return {special};
    if (x == 0) return {"0"};
    const std::string sign = x < 0 ? "-" : "";
    return EachExpansion(x, [&](const Digits18& d) {
        const Kept kept = KeepDigits(d, 15);
        std::string digits = std::to_string(kept.q);
        const int e = static_cast<int>(digits.size()) + kept.s;
        digits = WithoutTrailingZeros(digits);
        if (e < -3 || e > 15) return ExponentText(sign, digits, e - 1, separator);
        if (e <= 0) return sign + "0" + separator + std::string(-e, '0') + digits;
        std::string whole = digits.substr(0, std::min<std::size_t>(digits.size(), e));
        whole.resize(e, '0');
        const std::string rest = digits.size() > whole.size() ? digits.substr(e) : "";
        return sign + whole + (rest.empty() ? "" : separator + rest);
    });
}

inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of a line as the C conventions read it: blanks,
// a sign, INF or NAN in capitals only after a sign, digits with at most one
// full stop, an exponent only with digits; nothing readable is 0.
inline double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number += text[i++];
        const std::string_view rest = text.substr(i);
        const double sign = number == "-" ? -1.0 : 1.0;
        if (rest.starts_with("INF")) return sign * std::numeric_limits<double>::infinity();
        if (rest.starts_with("NAN")) return std::numeric_limits<double>::quiet_NaN();
    }
    bool anyDigit = false;
    for (; i < text.size() && IsDigit(text[i]); ++i, anyDigit = true) number += text[i];
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        for (; i < text.size() && IsDigit(text[i]); ++i, anyDigit = true) number += text[i];
    }
    if (!anyDigit) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            number += text.substr(i, j - i);
        }
    }
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(number.c_str(), nullptr, c);
}

// The whole number at the start of a line (blanks, a sign, digits) is above
// zero, however many digits it has.
inline bool LeadingWholeNumberAboveZero(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == '-') return false;
    if (i < text.size() && text[i] == '+') ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (text[i] != '0') return true;
    return false;
}

}  // namespace oracle
