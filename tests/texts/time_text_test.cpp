/*
 * Checks how time of day becomes text under the global vcl::FormatSettings, and how those settings
 * are derived from strftime-style formats. TimeToStr and TimeToStrNow read the global settings
 * rather than taking them as an argument. ApplyTimeFormat fills a settings value from a time
 * format and an AM/PM format. The fixture resets the global to a default-constructed value before
 * and after each test, because every case writes it and a leftover value would leak into later
 * tests.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "vcl/sysutils.h"

namespace {

class TimeText : public testing::Test {
protected:
    void SetUp() override { vcl::FormatSettings = vcl::TFormatSettings{}; }
    void TearDown() override { vcl::FormatSettings = vcl::TFormatSettings{}; }
};

// Only hour, minute and second are set and the date fields stay zero; the expected texts carry no
// date, so only these fields matter.
std::tm At(int hour, int minute, int second) {
    std::tm t{};
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The separator defaults to a colon and the designator to trailing position, the shape most cases
// use, so only the flags that differ need be passed.
vcl::TFormatSettings Settings(bool leadingZero, bool twentyFour, bool designatorFirst = false,
                              std::string separator = ":") {
    vcl::TFormatSettings s;
    s.HourLeadingZero = leadingZero;
    s.TwentyFourHour = twentyFour;
    s.DesignatorFirst = designatorFirst;
    s.TimeSeparator = std::move(separator);
    return s;
}

struct TimeCase {
    vcl::TFormatSettings settings;
    std::tm time;
    std::string text;
};

TEST_F(TimeText, LongTimeUnderRegionalSettings) {
    // Twelve-hour, no leading zero, designator first, with its own AM and PM strings. The two
    // cases using it differ only in the hour, so each string is picked: 9 takes the first, 21 the
    // second, and both show the hour as 9.
    vcl::TFormatSettings japanese12 = Settings(false, false, true);
    japanese12.TimeAMString = "午前";
    japanese12.TimePMString = "午後";
    // Midnight shows as 0 on a twenty-four-hour clock but as 12 AM on a twelve-hour one, and noon
    // shows as 12 PM. Hour 13 gives 1 PM, or 01 PM with the leading zero.
    const std::vector<TimeCase> cases = {
        {Settings(false, true), At(9, 5, 7), "9:05:07"},
        {Settings(false, true), At(13, 45, 0), "13:45:00"},
        {Settings(false, true), At(0, 0, 0), "0:00:00"},
        {Settings(true, true), At(9, 5, 7), "09:05:07"},
        {Settings(true, true), At(23, 59, 59), "23:59:59"},
        {Settings(false, false), At(0, 30, 0), "12:30:00 AM"},
        {Settings(false, false), At(11, 59, 59), "11:59:59 AM"},
        {Settings(false, false), At(12, 0, 0), "12:00:00 PM"},
        {Settings(false, false), At(13, 45, 0), "1:45:00 PM"},
        {Settings(true, false), At(13, 45, 0), "01:45:00 PM"},
        {Settings(false, false, true), At(13, 45, 0), "PM 1:45:00"},
        {japanese12, At(9, 5, 7), "午前 9:05:07"},
        {japanese12, At(21, 5, 7), "午後 9:05:07"},
        {Settings(true, true, false, "."), At(13, 45, 0), "13.45.00"},
        // A leap second is shown, not folded into the next minute.
        {Settings(true, true), At(23, 59, 60), "23:59:60"},
    };
    // Each case overwrites the global before formatting, since TimeToStr has no settings
    // parameter.
    for (const auto& c : cases) {
        vcl::FormatSettings = c.settings;
        EXPECT_EQ(vcl::TimeToStr(c.time), c.text);
    }
}

TEST_F(TimeText, NowHasTheShapeOfTheSettings) {
    // The default settings give two-digit fields with colons and no designator. The second pattern
    // allows a one- or two-digit hour because HourLeadingZero is off. Matching a shape rather than
    // a value keeps the test independent of the clock.
    EXPECT_TRUE(std::regex_match(vcl::TimeToStrNow(), std::regex(R"(\d\d:\d\d:\d\d)")));
    vcl::FormatSettings = Settings(false, false, false, ".");
    EXPECT_TRUE(
        std::regex_match(vcl::TimeToStrNow(), std::regex(R"(\d{1,2}\.\d\d\.\d\d (AM|PM))")));
}

struct FormatCase {
    std::string timeFormat;
    std::string ampmFormat;
    bool leadingZero;
    bool twentyFour;
    std::string separator;
    bool designatorFirst;
};

TEST_F(TimeText, SettingsFromTimeFormats) {
    // Per the expected values, %r is resolved through the AM/PM format when one is given, and
    // still means a padded twelve-hour clock when it is empty. %k, %-H, %_H and %l mark an
    // unpadded hour, and a %p before the hour sets DesignatorFirst. Separators other than ':' or
    // '.', such as unit characters, 'h' or ' - ', leave ':' in place.
    const std::vector<FormatCase> cases = {
        {"%H:%M:%S", "", true, true, ":", false},
        {"%T", "", true, true, ":", false},
        {"%R", "", true, true, ":", false},
        {"%k:%M:%S", "", false, true, ":", false},
        {"%-H:%M:%S", "", false, true, ":", false},
        {"%_H:%M:%S", "", false, true, ":", false},
        {"%OH:%OM:%OS", "", true, true, ":", false},
        {"%H.%M.%S", "", true, true, ".", false},
        {"%r", "%I:%M:%S %p", true, false, ":", false},
        {"%r", "", true, false, ":", false},
        {"%l:%M:%S %p", "", false, false, ":", false},
        {"%r", "%p %I時%M分%S秒", true, false, ":", true},
        {"%H時%M分%S秒", "", true, true, ":", false},
        {"%Hh%M", "", true, true, ":", false},
        {"%H - %M", "", true, true, ":", false},
        {"%p%l.%M", "", false, false, ".", true},
        {"%T %Z", "", true, true, ":", false},
    };
    for (const auto& c : cases) {
        vcl::TFormatSettings s;
        // Every field starts as the opposite of the expected result and the separator as '#', so a
        // case passes only if ApplyTimeFormat really writes each field.
        s.HourLeadingZero = !c.leadingZero;
        s.TwentyFourHour = !c.twentyFour;
        s.TimeSeparator = "#";
        s.DesignatorFirst = !c.designatorFirst;
        vcl::ApplyTimeFormat(s, c.timeFormat, c.ampmFormat);
        const std::string what = "'" + c.timeFormat + "' / '" + c.ampmFormat + "'";
        EXPECT_EQ(s.HourLeadingZero, c.leadingZero) << what;
        EXPECT_EQ(s.TwentyFourHour, c.twentyFour) << what;
        EXPECT_EQ(s.TimeSeparator, c.separator) << what;
        EXPECT_EQ(s.DesignatorFirst, c.designatorFirst) << what;
    }
}

// Formats without an hour, or that refer to themselves, change nothing and end.
TEST_F(TimeText, FormatsWithoutAnHourKeepTheSettings) {
    // Each format lacks an hour conversion or ends in a bare or dangling '%'. Passing %X as the
    // AM/PM format also covers a format that leads back to itself. The settings start non-default,
    // so any write would show.
    for (const std::string format : {"", "%X", "%M:%S", "%", "%-", "abc%"}) {
        vcl::TFormatSettings s = Settings(false, false, true, ".");
        vcl::ApplyTimeFormat(s, format, "%X");
        EXPECT_FALSE(s.HourLeadingZero) << format;
        EXPECT_FALSE(s.TwentyFourHour) << format;
        EXPECT_TRUE(s.DesignatorFirst) << format;
        EXPECT_EQ(s.TimeSeparator, ".") << format;
    }
}

}  // namespace
