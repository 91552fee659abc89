// Placeholder: being written. IntToStr and StrToInt work already.
#include "vcl/sysutils.h"

#include <charconv>

namespace vcl {

TFormatSettings FormatSettings;

void ReadFormatSettingsFromLocale() {}
std::string FloatToStrFixed(double, int) { throw Exception("not yet"); }
std::string FloatToStr(double) { throw Exception("not yet"); }
double StrToFloat(std::string_view) { throw EConvertError("not yet"); }
std::string IntToStr(std::int32_t value) { return std::to_string(value); }
std::int32_t StrToInt(std::string_view text) {
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}
std::string TimeToStr(const std::tm&) { return "0:00:00"; }
std::string TimeToStrNow() { return "0:00:00"; }
std::string ToAnsiCodePage(std::string_view utf8) { return std::string(utf8); }

}  // namespace vcl
