/*
 * Checks how the process C locale bears on the vcl text functions. The fixture saves the locale
 * name and resets the global FormatSettings before each test, then restores both afterwards, so
 * any test may switch locales. The tests show that the separator and time settings change only
 * through ReadFormatSettingsFromLocale, and that crt::atof keeps the full stop under every locale.
 * ToAnsiCodePage is checked to turn UTF-8 into the locale's character set, marking what it cannot
 * carry with question marks, and to survive arbitrary bytes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "vcl/sysutils.h"

namespace {

// Switches the process locale for one test and puts everything back.
class LocaleTest : public testing::Test {
protected:
    void SetUp() override {
        // Passing null queries the locale without changing it. The name is copied at once because
        // the C library may overwrite the returned string on the next setlocale call.
        saved_ = std::setlocale(LC_ALL, nullptr);
        vcl::FormatSettings = vcl::TFormatSettings{};
    }
    void TearDown() override {
        std::setlocale(LC_ALL, saved_.c_str());
        vcl::FormatSettings = vcl::TFormatSettings{};
    }
    // This returns false when the locale is not installed. Callers assert on it, so a test stops
    // rather than running under the wrong locale.
    static bool Use(const char* name) { return std::setlocale(LC_ALL, name) != nullptr; }

private:
    std::string saved_;
};

TEST_F(LocaleTest, CLocaleGivesTheDefaultSettings) {
    for (const char* name : {"C", "C.UTF-8"}) {
        ASSERT_TRUE(Use(name)) << name;
        // Every field is first moved away from its default, so the checks below show that reading
        // the C locale overwrites each one rather than leaving it alone.
        vcl::FormatSettings.DecimalSeparator = ',';
        vcl::FormatSettings.TimeSeparator = ".";
        vcl::FormatSettings.HourLeadingZero = false;
        vcl::FormatSettings.TwentyFourHour = false;
        vcl::FormatSettings.TimeAMString = "x";
        vcl::FormatSettings.DesignatorFirst = true;
        vcl::ReadFormatSettingsFromLocale();
        const vcl::TFormatSettings& s = vcl::FormatSettings;
        EXPECT_EQ(s.DecimalSeparator, '.') << name;
        EXPECT_EQ(s.TimeSeparator, ":") << name;
        EXPECT_TRUE(s.HourLeadingZero) << name;
        EXPECT_TRUE(s.TwentyFourHour) << name;
        EXPECT_EQ(s.TimeAMString, "AM") << name;
        EXPECT_EQ(s.TimePMString, "PM") << name;
        EXPECT_FALSE(s.DesignatorFirst) << name;
    }
}

// The host's comma locale must not leak into any text while the regional
// settings still say full stop; reading them then gives the comma.
TEST_F(LocaleTest, CommaLocaleChangesOnlyWhatTheSettingsSay) {
    ASSERT_TRUE(Use("de_DE.UTF-8")) << "de_DE.UTF-8 is not generated (scripts/install-deps.sh)";
    // Only setlocale has run so far, so FormatSettings still holds the full stop. That is why
    // StrToFloat throws on "1,5" below.
    EXPECT_EQ(crt::atof("1.5"), 1.5);
    EXPECT_EQ(crt::atof("1,5"), 1.0);
    EXPECT_EQ(vcl::StrToFloat("1.5"), 1.5);
    EXPECT_THROW(vcl::StrToFloat("1,5"), vcl::EConvertError);
    EXPECT_EQ(vcl::FloatToStrFixed(12.25, 1), "12.3");
    EXPECT_EQ(vcl::FloatToStr(15.1), "15.1");
    EXPECT_EQ(vcl::IntToStr(-1234567), "-1234567");
    EXPECT_EQ(vcl::StrToInt("1234567"), 1234567);

    vcl::ReadFormatSettingsFromLocale();
    EXPECT_EQ(vcl::FormatSettings.DecimalSeparator, ',');
    EXPECT_EQ(vcl::FloatToStrFixed(12.25, 1), "12,3");
    EXPECT_EQ(vcl::StrToFloat("1,5"), 1.5);
    // Even after the settings take the comma, atof still stops at it, as the C locale reading
    // does.
    EXPECT_EQ(crt::atof("1,5"), 1.0);
}

struct EncodeCase {
    std::string utf8;
    std::string encoded;
};

TEST_F(LocaleTest, Utf8CharacterSetKeepsValidTextAndMarksInvalidBytes) {
    ASSERT_TRUE(Use("C.UTF-8"));
    // Valid text passes through unchanged, including a four-byte sequence and an embedded zero
    // byte. The invalid two-, three- and four-byte sequences give one ? per byte, while a sequence
    // cut short gives a single ? before the next valid byte.
    const std::vector<EncodeCase> cases = {
        {"InAirTemp", "InAirTemp"},
        {"温度 abc", "温度 abc"},
        {"\xF0\x9F\x8C\xA1", "\xF0\x9F\x8C\xA1"},
        {"\xFF", "?"},
        {"a\xE3\x80", "a?"},
        {"a\xE3\x80z", "a?z"},
        {"\xC0\xAF", "??"},
        {"\xED\xA0\x80", "???"},
        {"\xF4\x90\x80\x80", "????"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::ToAnsiCodePage(c.utf8), c.encoded) << c.utf8;
}

TEST_F(LocaleTest, AsciiCharacterSetReplacesWhatItCannotHold) {
    ASSERT_TRUE(Use("C"));
    const std::vector<EncodeCase> cases = {
        {"WRadiation 192.168.1.2", "WRadiation 192.168.1.2"},
        {"温度", "??"},
        {"é!", "?!"},
        {"a\xE3\x80z", "a?z"},
        {"\xFF", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::ToAnsiCodePage(c.utf8), c.encoded) << c.utf8;
    // The cached conversion follows a change of locale.
    ASSERT_TRUE(Use("C.UTF-8"));
    EXPECT_EQ(vcl::ToAnsiCodePage("温度"), "温度");
    ASSERT_TRUE(Use("C"));
    EXPECT_EQ(vcl::ToAnsiCodePage("温度"), "??");
}

TEST_F(LocaleTest, AnyBytesEncodeWithoutFault) {
    // The fixed seed makes any failure repeat with the same bytes. Text lengths cycle through
    // 0..39, so the empty text is included.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const char* name : {"C", "C.UTF-8"}) {
        ASSERT_TRUE(Use(name));
        for (int round = 0; round < 200; ++round) {
            std::string text(static_cast<std::size_t>(round % 40), '\0');
            for (char& c : text) c = static_cast<char>(byte(gen));
            const std::string out = vcl::ToAnsiCodePage(text);
            // The output must never be longer than the input, so each replacement ? stands for at
            // least one input byte.
            EXPECT_LE(out.size(), text.size());
            if (std::string(name) == "C") {
                // Under C every output byte must be ASCII. Under C.UTF-8 a second pass must change
                // nothing.
                for (const char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
            } else {
                EXPECT_EQ(vcl::ToAnsiCodePage(out), out);  // the result is valid UTF-8
            }
        }
    }
}

}  // namespace
