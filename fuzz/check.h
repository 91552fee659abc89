// What every fuzz target shares: a failed check prints what it saw and aborts,
// which libFuzzer reports together with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzcheck {

// The bytes as a C string literal would write them, so that a report shows
// control characters and stray bytes.
inline std::string Quote(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Fail(const char* condition, const std::string& detail) {
    std::fprintf(stderr, "check failed: %s\n  %s\n", condition, detail.c_str());
    std::abort();
}

}  // namespace fuzzcheck

// `detail` is an expression giving a std::string; it is built only on failure.
#define FUZZ_CHECK(condition, detail)                            \
    do {                                                         \
        if (!(condition)) fuzzcheck::Fail(#condition, (detail)); \
    } while (0)
