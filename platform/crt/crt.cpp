/*
 * Reproduces C runtime rand and srand and a lenient atof and atol without the host library. One
 * module-level state is shared by rand, srand and the reset. The parsers scan text by hand and
 * pass the normalised digits to from_chars, so no locale touches the result.
 */
#include "crt/crt.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace crt {

namespace {

// Unsigned arithmetic wraps modulo 2^32; from state 1 the next state is 22695478.
constexpr std::uint32_t NextState(std::uint32_t state) { return state * 22695477u + 1u; }

// The runtime seeds with 1 and draws once before main runs.
constexpr std::uint32_t kStartState = NextState(1);

std::uint32_t randState = kStartState;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int rand() {
    randState = NextState(randState);
    // The mask keeps 15 bits, so each result lies in 0..32767.
    return static_cast<int>((randState >> 16) & 0x7FFF);
}

void srand(std::uint32_t seed) {
    randState = seed;
    // One draw is made and dropped, as at process start, so srand(1) replays the unseeded
    // sequence.
    rand();
}

void ResetRandToProcessStart() { randState = kStartState; }

double atof(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsSpace(text[i])) ++i;

    bool negative = false;
    bool explicitSign = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        explicitSign = true;
        ++i;
    }
    const double sign = negative ? -1.0 : 1.0;
    if (explicitSign) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("INF")) return sign * std::numeric_limits<double>::infinity();
        if (rest.starts_with("NAN"))
            return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    }

    // Significant digits, without the point; the point only moves the exponent.
    std::string digits;
    std::int64_t exponent = 0;
    bool anyDigit = false;
    for (; i < n && IsDigit(text[i]); ++i) {
        anyDigit = true;
        // Leading zeros are skipped so that digits holds only significant ones: "007.50" gives
        // "750" with exponent -2.
        if (!digits.empty() || text[i] != '0') digits += text[i];
    }
    if (i < n && text[i] == '.') {
        ++i;
        for (; i < n && IsDigit(text[i]); ++i) {
            anyDigit = true;
            if (!digits.empty() || text[i] != '0') digits += text[i];
            --exponent;
        }
    }
    if (!anyDigit) return 0.0;

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        // An 'e' with no digit after it is left unread, so "5e" and "5e+" both give 5.
        if (j < n && IsDigit(text[j])) {
            std::int64_t e = 0;
            for (; j < n && IsDigit(text[j]); ++j)
                if (e < 1'000'000'000) e = e * 10 + (text[j] - '0');
            exponent += expNegative ? -e : e;
        }
    }

    if (digits.empty()) return sign * 0.0;
    // Decimal exponent of the leading digit, as in 0.d1d2... x 10^lead.
    const std::int64_t lead = exponent + static_cast<std::int64_t>(digits.size());
    if (lead > 400) return sign * std::numeric_limits<double>::infinity();
    if (lead < -400) return sign * 0.0;

    digits += 'e';
    digits += std::to_string(exponent);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        value = lead > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return sign * value;
}

std::int32_t atol(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // magnitude of INT32_MIN
    std::int64_t magnitude = 0;
    for (; i < n && IsDigit(text[i]); ++i)
        if (magnitude < kLimit) magnitude = magnitude * 10 + (text[i] - '0');
    // Clamped to 2^31 so that negation reaches INT32_MIN exactly; a positive 2^31 becomes
    // INT32_MAX below.
    if (magnitude > kLimit) magnitude = kLimit;
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(value > std::numeric_limits<std::int32_t>::max()
                                         ? std::numeric_limits<std::int32_t>::max()
                                         : value);
}

}  // namespace crt
