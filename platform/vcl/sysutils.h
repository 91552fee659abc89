// Number and time texts, strict conversions, regional settings and the
// exception root of the class library, as the node windows rely on them.
#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>

namespace vcl {

// Root of every class-library exception; the error box shows Message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The user's regional settings, as the class library keeps them. Read once from
// the process locale at start-up; tests set the fields directly.
struct TFormatSettings {
    char DecimalSeparator = '.';
    std::string TimeSeparator = ":";
    bool HourLeadingZero = true;  // "09:05:07" rather than "9:05:07"
    bool TwentyFourHour = true;
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    bool DesignatorFirst = false;  // "PM 1:45:00" rather than "1:45:00 PM"
};

extern TFormatSettings FormatSettings;

// Fills FormatSettings from LC_NUMERIC and LC_TIME of the current locale.
void ReadFormatSettingsFromLocale();
// Sets the hour style, 12/24-hour clock, time separator and designator place
// of `settings` from a strftime time format such as LC_TIME's T_FMT; %r is
// expanded with `ampmFormat` (T_FMT_AMPM). Other fields are left alone.
void ApplyTimeFormat(TFormatSettings& settings, std::string_view timeFormat,
                     std::string_view ampmFormat);

// Fixed-point text (ffFixed) with 15 significant digits and `decimals` decimals.
std::string FloatToStrFixed(double value, int decimals);
// General text (ffGeneral) with 15 significant digits.
std::string FloatToStr(double value);
// Strict text to floating point with the regional decimal separator; raises
// EConvertError for anything else (thousands separators, INF, words, ...).
double StrToFloat(std::string_view text);

std::string IntToStr(std::int32_t value);
// Strict text to 32-bit integer; raises EConvertError when it is not one.
std::int32_t StrToInt(std::string_view text);

// Long time text of a local time, with the time cut to whole seconds.
std::string TimeToStr(const std::tm& localTime);
// Long time text of the current local time.
std::string TimeToStrNow();

// Encodes a UTF-8 text in the locale's character set (the stand-in for the
// PC's ANSI code page); a character the set cannot hold becomes '?'.
std::string ToAnsiCodePage(std::string_view utf8);

}  // namespace vcl
