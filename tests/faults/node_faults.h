// Faults that no node may fall over: a network without a route, a value file
// that changes under it or is no file at all, any text in any field. Every
// tick either sends exactly one well-formed message or stops with its reason;
// no error box, no crash. Each program's binary instantiates the suites that
// apply to it with traits of its own (program_traits.h shows what they give).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "netns.h"
#include "node_window.h"
#include "vcl/cspin.h"
#include "vcl/stdctrls.h"

namespace faults {

inline const std::string kCannotOpen = "ファイルが開けません";
inline const std::string kFileEnded = "ファイル終了";

// The value texts of the decimal programs (the full stop as separator).
inline bool IsDecimalText(const std::string& t, int decimals) {
    const std::regex plain("-?(0|[1-9][0-9]{0,14})\\.[0-9]{" + std::to_string(decimals) + "}");
    static const std::regex exponent("-?[1-9](\\.[0-9]*[1-9])?E-?[1-9][0-9]*");
    if (t == "INF" || t == "-INF" || t == "NAN") return true;
    if (t.starts_with("-") && t.find_first_not_of("-0.") == std::string::npos) return false;
    return std::regex_match(t, plain) || std::regex_match(t, exponent);
}

inline bool IsIntegerText(const std::string& t) {
    static const std::regex integer("0|-?[1-9][0-9]{0,9}");
    return std::regex_match(t, integer);
}

// The pieces that the value file plays, worked out apart from the reader: the
// data up to its first Ctrl-Z, CRs dropped, up to 127 bytes ending after an LF.
inline std::vector<std::string> FilePieces(std::string_view bytes) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : bytes.substr(0, bytes.find('\x1a'))) {
        if (c == '\r') continue;
        piece += c;
        if (c == '\n' || piece.size() == 127) pieces.push_back(std::exchange(piece, {}));
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

inline double NumberOf(const std::string& valueText) {
    return std::strtod(valueText.c_str(), nullptr);
}

// The value text lies no farther than `reach` from the expected one (the
// same special value, or a number within the reach and a rounding).
inline testing::AssertionResult Near(const std::string& got, const std::string& expected,
                                     double reach) {
    if (got == expected) return testing::AssertionSuccess();
    const double a = NumberOf(got);
    const double b = NumberOf(expected);
    if (std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= reach + std::fabs(b) * 1e-12)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << got << " is not within " << reach << " of " << expected;
}

inline testing::AssertionResult Between(const std::string& got, const std::string& lo,
                                        const std::string& hi, double reach) {
    const double v = NumberOf(got);
    const double a = std::min(NumberOf(lo), NumberOf(hi));
    const double b = std::max(NumberOf(lo), NumberOf(hi));
    const double slack = reach + std::max(std::fabs(a), std::fabs(b)) * 1e-12;
    if (v >= a - slack && v <= b + slack) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << got << " lies outside " << lo << " to " << hi << " and a reach of " << reach;
}

template <class P>
class NodeFaults : public testsupport::NodeWindowTest<typename P::Form> {
protected:
    using Base = testsupport::NodeWindowTest<typename P::Form>;

    void SetUp() override {
        Base::SetUp();
        REQUIRE_ISOLATED_NETWORK();
        receiver = std::make_unique<testsupport::UdpReceiver>();
        this->form->EditIP->SetText("192.168.1.1");
    }
    void TearDown() override {
        receiver.reset();
        Base::TearDown();
    }

    std::vector<std::string> Log() const { return testsupport::Lines(this->form->Memo1); }

    // One tick, checked whichever way it goes: a send (one datagram,
    // well-formed, carrying the value of the tick's new time line, which the
    // label shows too), for which it returns the value, or a stop of the file
    // mode (its reason, then the stop, nothing sent), for which it returns the
    // reason.
    std::string TickChecked() {
        this->Tick();
        EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());
        const auto log = Log();
        if (!this->form->Timer1->Enabled()) {
            EXPECT_EQ(receiver->Pending(), 0);
            if (log.size() < 2 || log.back() != "送信停止") {
                ADD_FAILURE() << "stopped without its reason";
                return "";
            }
            return log[log.size() - 2];
        }
        const auto datagram = receiver->Receive();
        EXPECT_EQ(receiver->Pending(), 0) << "more than one datagram";
        const std::string value = this->LastValue();
        EXPECT_TRUE(!log.empty() && log.back().ends_with("\t" + value)) << "log ends otherwise";
        EXPECT_EQ(this->form->LabelNow->Caption(), value);
        EXPECT_TRUE(P::IsValueText(value)) << "value text " << value;
        if (datagram)
            ExpectMessage(datagram->bytes, value);
        else
            ADD_FAILURE() << "no datagram";
        return value;
    }

    std::string TickSends() {
        const std::string value = TickChecked();
        EXPECT_TRUE(this->form->Timer1->Enabled()) << "stopped: " << value;
        return value;
    }

    void TickStops(const std::string& reason) {
        const std::string got = TickChecked();
        EXPECT_FALSE(this->form->Timer1->Enabled()) << "sent " << got;
        EXPECT_EQ(got, reason);
    }

    // A tick whose broadcast fails: its time line and the failure, nothing
    // sent, still sending.
    void TickFails() {
        this->Tick();
        EXPECT_EQ(receiver->Pending(), 0);
        EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());
        EXPECT_TRUE(this->form->Timer1->Enabled());
        const auto log = Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_NE(log[log.size() - 2].find('\t'), std::string::npos) << log[log.size() - 2];
        EXPECT_EQ(log.back(), "送信失敗");
    }

    static void ExpectMessage(const std::string& bytes, const std::string& value) {
        QXmlStreamReader reader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        while (!reader.atEnd()) reader.readNext();
        EXPECT_FALSE(reader.hasError())
            << reader.errorString().toStdString() << " in " << testing::PrintToString(bytes);
        EXPECT_TRUE(
            bytes.starts_with("<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\""))
            << bytes;
        EXPECT_NE(bytes.find("\">" + value + "</DATA><IP>"), std::string::npos) << bytes;
        EXPECT_TRUE(bytes.ends_with("</IP></UECS>")) << bytes;
    }

    void PlayFile(const std::string& path, bool loop) {
        this->form->CheckShake->SetChecked(false);
        testsupport::Click(this->form->RadioFile);
        this->form->EditFile->SetText(path);
        this->form->CheckLoop->SetChecked(loop);
        testsupport::Click(this->form->ButtonStart);
    }

    void Restart() {
        testsupport::Click(this->form->ButtonStop);
        testsupport::Click(this->form->ButtonStart);
    }

    // Every field an operator can type into, with its name.
    std::vector<std::pair<std::string, vcl::TControl*>> TextFields() {
        auto& f = *this->form;
        std::vector<std::pair<std::string, vcl::TControl*>> fields;
        for (vcl::TControl* c : P::ValueFields(f)) fields.emplace_back(c->Name, c);
        const std::vector<vcl::TControl*> common = {f.EditCCM1, f.EditIP,   f.CSpinRm1,  f.CSpinRe1,
                                                    f.CSpinOr1, f.CSpinPr1, f.CSpinCycle};
        for (vcl::TControl* c : common) fields.emplace_back(c->Name, c);
        return fields;
    }

    static std::string TextOf(vcl::TControl* c) {
        if (auto* edit = dynamic_cast<vcl::TEdit*>(c)) return edit->Text();
        return dynamic_cast<vcl::TCSpinEdit*>(c)->Text();
    }
    static void SetTextOf(vcl::TControl* c, const std::string& text) {
        if (auto* edit = dynamic_cast<vcl::TEdit*>(c))
            edit->SetText(text);
        else
            dynamic_cast<vcl::TCSpinEdit*>(c)->SetText(text);
    }

    std::unique_ptr<testsupport::UdpReceiver> receiver;
};

// Texts an operator may leave in a field: empty, beyond every range, the
// special values in every spelling, full-width digits, very long, control
// characters, bytes that are no UTF-8, XML's own characters.
inline std::vector<std::string> HostileTexts() {
    return {"",
            " ",
            "1e400",
            "-1e400",
            "1e-400",
            "99999999999999999999",
            "-99999999999999999999",
            "2147483648",
            "-2147483649",
            "-2147483648",
            "NAN",
            "-INF",
            "+INF",
            "INF",
            "+NAN",
            "-NAN",
            "inf",
            "１２",
            "－１２．５",
            "0x10",
            "1,5",
            ".",
            "-",
            "1e",
            "+-1",
            "1.79769313486232E308",
            "-1.7976931348623157e308",
            "4.94065645841247E-324",
            std::string(100000, '9'),
            "0." + std::string(100000, '0') + "1",
            "-" + std::string(400, '9') + "e-100",
            std::string(5000, '-'),
            "\x01\x02\x03\x7f",
            "\t\n\r",
            "1\r\n",
            "\x1a",
            std::string("1\0 2", 4),
            "\xff\xfe\x80",
            "\xed\xa0\x80",
            "\xef\xbf\xbe",
            "&<>\"'",
            "]]>",
            "<![CDATA[x]]>",
            "気温😀"};
}

TYPED_TEST_SUITE_P(NodeFaults);

TYPED_TEST_P(NodeFaults, WithoutARouteEveryTickLogsTheFailureAndTheNextAfterItSends) {
    auto& f = *this->form;
    testsupport::Click(f.ButtonStart);
    this->TickSends();
    {
        testsupport::ScopedNoRoute noRoute;
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE("failed tick " + std::to_string(i));
            this->TickFails();
        }
        EXPECT_LE(this->Log().size(), 15u);
    }
    this->TickSends();
    this->TickSends();
}

TYPED_TEST_P(NodeFaults, ValueFileChangedWhileItPlays) {
    namespace fs = std::filesystem;
    using Change = std::function<void(const std::string& path)>;
    const auto overwrite = [](const std::string& bytes) {
        return [bytes](const std::string& path) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    const auto isReason = [](const std::string& e) { return e == kFileEnded || e == kCannotOpen; };
    // The file holds the lines 1, 2 and 3. Changed once its last line has been
    // read, the next ticks give `after` (lines sent, or the reason of a stop)
    // and the first tick after a restart `afterRestart`.
    const struct {
        const char* what;
        bool loop;
        Change change;
        std::vector<std::string> after;
        std::string afterRestart;
    } cases[] = {
        {"deleted: the open file plays on",
         true,
         [](auto& p) { fs::remove(p); },
         {"1", "2"},
         kCannotOpen},
        {"replaced by another file: the open one plays on",
         true,
         [](auto& p) {
             std::ofstream(p + ".new", std::ios::binary) << "7\n8\n";
             fs::rename(p + ".new", p);
         },
         {"1", "2"},
         "7"},
        {"replaced by a folder",
         true,
         [](auto& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         {"1", "2"},
         kCannotOpen},
        {"truncated to nothing", true, overwrite(""), {kFileEnded}, kFileEnded},
        {"truncated to nothing, no loop", false, overwrite(""), {kFileEnded}, kFileEnded},
        {"rewritten shorter: the loop starts on it", true, overwrite("9\n"), {"9", "9"}, "9"},
        {"rewritten longer", false, overwrite("1\n2\n3\n4\n5\n"), {"4", "5", kFileEnded}, "1"},
        {"grown",
         false,
         [](auto& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "4\n"; },
         {"4", kFileEnded},
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (this->dir / c.what).string();
        std::ofstream(path, std::ios::binary) << "1\n2\n3\n";
        this->PlayFile(path, c.loop);
        for (const char* line : {"1", "2", "3"})
            EXPECT_EQ(this->TickSends(), TypeParam::LineValue(line));
        c.change(path);
        for (const std::string& e : c.after) {
            if (isReason(e))
                this->TickStops(e);
            else
                EXPECT_EQ(this->TickSends(), TypeParam::LineValue(e));
        }
        this->Restart();
        if (isReason(c.afterRestart))
            this->TickStops(c.afterRestart);
        else
            EXPECT_EQ(this->TickSends(), TypeParam::LineValue(c.afterRestart));
        testsupport::Click(this->form->ButtonStop);
    }
    // Changed in the middle, a file may still give lines read ahead: each tick
    // sends one of the lines the file has held, or ends as a file ends.
    std::vector<std::string> lines;
    for (const char* line : {"1", "2", "3", "4", "5", "7", "8", "9"})
        lines.push_back(TypeParam::LineValue(line));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", in the middle");
        const std::string path = (this->dir / c.what).string();
        fs::remove_all(path);
        std::ofstream(path, std::ios::binary) << "1\n2\n3\n";
        this->PlayFile(path, c.loop);
        this->TickSends();
        c.change(path);
        for (int i = 0; i < 6 && this->form->Timer1->Enabled(); ++i) {
            const std::string got = this->TickChecked();
            if (this->form->Timer1->Enabled())
                EXPECT_NE(std::find(lines.begin(), lines.end(), got), lines.end()) << got;
            else
                EXPECT_EQ(got, kFileEnded);
        }
        if (this->form->Timer1->Enabled()) testsupport::Click(this->form->ButtonStop);
    }
}

TYPED_TEST_P(NodeFaults, ValueFileThatIsNoFileDoesNotOpenAndNeverBlocks) {
    namespace fs = std::filesystem;
    const std::string fifo = (this->dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(this->dir / "folder");
    fs::create_symlink(this->dir / "missing", this->dir / "dangling");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a folder", (this->dir / "folder").string()},
        {"a FIFO without a writer", fifo},
        {"a device of endless bytes", "/dev/zero"},
        {"a missing file", (this->dir / "missing").string()},
        {"a dangling link", (this->dir / "dangling").string()},
        {"no name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Should the tick wait for a writer, a writer comes after a while and
        // frees it, so that the test fails instead of hanging.
        std::atomic<bool> done{false};
        bool blocked = false;
        std::thread guard([&] {
            for (int i = 0; i < 50 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done) return;
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                blocked = true;
                ::close(fd);
            }
        });
        this->PlayFile(c.path, true);
        this->TickStops(kCannotOpen);
        done = true;
        guard.join();
        EXPECT_FALSE(blocked) << "the tick waited for a writer";
        EXPECT_FALSE(this->form->ValueFile);
    }
}

TYPED_TEST_P(NodeFaults, AnyTextInAnyFieldStillSendsOneWellFormedMessagePerTick) {
    auto& f = *this->form;
    const auto texts = HostileTexts();
    // With the jitter, where there is one, every mode's value takes one
    // more step.
    f.CheckShake->SetChecked(TypeParam::kJitter);
    for (vcl::TRadioButton* mode : TypeParam::Modes(f)) {
        testsupport::Click(mode);
        ASSERT_TRUE(mode->Checked());
        for (const auto& [name, field] : this->TextFields()) {
            const std::string saved = this->TextOf(field);
            for (const std::string& text : texts) {
                SCOPED_TRACE(mode->Name + ", " + name + " holding " +
                             testing::PrintToString(text.substr(0, 40)));
                this->SetTextOf(field, text);
                testsupport::Click(f.ButtonStart);
                this->TickSends();
                if (auto* spin = dynamic_cast<vcl::TCSpinEdit*>(field)) spin->EditingFinished();
                this->TickSends();
                testsupport::Click(f.ButtonStop);
                this->SetTextOf(field, saved);
            }
        }
    }
}

TYPED_TEST_P(NodeFaults, RandomBytesPlayWithLoopingForHundredsOfTicks) {
    // A few KB of mostly number-like bytes with NULs, CRs, high bytes and one
    // Ctrl-Z near the end, from a fixed seed.
    std::mt19937 random(20240611);
    const std::string common = "0123456789012345678901234567890123456789.-+eE \t\n\n\n\n\r\r\0";
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        char c = random() % 5 == 0 ? static_cast<char>(random() % 256)
                                   : common[random() % (common.size() + 1)];
        if (c == '\x1a') c = '7';
        bytes += c;
    }
    bytes[3500] = '\x1a';
    const std::string path = this->WriteFile(bytes);
    const auto pieces = FilePieces(bytes);
    ASSERT_GT(pieces.size(), 50u);

    this->PlayFile(path, true);
    for (std::size_t i = 0; i < 400; ++i) {
        SCOPED_TRACE("tick " + std::to_string(i));
        const std::string& piece = pieces[i % pieces.size()];
        ASSERT_EQ(this->TickSends(), TypeParam::LineValue(piece))
            << "piece " << testing::PrintToString(piece);
    }
}

TYPED_TEST_P(NodeFaults, CycleLengthOutsideItsBoundsInSineMode) {
    auto& f = *this->form;
    testsupport::Click(f.RadioSin);
    for (const char* length : {"0", "-1", "-2147483648", "2147483647"}) {
        SCOPED_TRACE(std::string("cycle length ") + length);
        f.CSpinCycle->SetText(length);
        testsupport::Click(f.ButtonStart);
        for (int i = 0; i < 5; ++i) this->TickSends();
        // Leaving the field brings the length into its bounds.
        f.CSpinCycle->EditingFinished();
        for (int i = 0; i < 3; ++i) this->TickSends();
        testsupport::Click(f.ButtonStop);
    }
}

TYPED_TEST_P(NodeFaults, EveryTextAsALineOfTheValueFileSendsItsValue) {
    for (const bool jitter : {false, true}) {
        if (jitter && !TypeParam::kJitter) continue;
        for (std::string text : HostileTexts()) {
            SCOPED_TRACE(std::string(jitter ? "jitter, " : "") + "line " +
                         testing::PrintToString(text.substr(0, 40)));
            // Long enough to be cut into a few lines, short enough to be quick.
            text.resize(std::min<std::size_t>(text.size(), 1000));
            const std::string bytes = text + "\n";
            this->PlayFile(this->WriteFile(bytes), false);
            this->form->CheckShake->SetChecked(jitter);
            for (const std::string& piece : FilePieces(bytes)) {
                SCOPED_TRACE("piece " + testing::PrintToString(piece.substr(0, 40)));
                const std::string expected = TypeParam::LineValue(piece);
                if (jitter)
                    EXPECT_TRUE(Near(this->TickSends(), expected, TypeParam::kJitterReach));
                else
                    EXPECT_EQ(this->TickSends(), expected);
            }
            this->TickStops(kFileEnded);
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P(NodeFaults, WithoutARouteEveryTickLogsTheFailureAndTheNextAfterItSends,
                            ValueFileChangedWhileItPlays,
                            ValueFileThatIsNoFileDoesNotOpenAndNeverBlocks,
                            AnyTextInAnyFieldStillSendsOneWellFormedMessagePerTick,
                            RandomBytesPlayWithLoopingForHundredsOfTicks,
                            CycleLengthOutsideItsBoundsInSineMode,
                            EveryTextAsALineOfTheValueFileSendsItsValue);

// The faults of the value fields an operator sees: the value (or maximum) and
// the minimum, with their step buttons or arrows. Only the programs that show
// them instantiate this suite.
template <class P>
class NodeValueFieldFaults : public NodeFaults<P> {};

TYPED_TEST_SUITE_P(NodeValueFieldFaults);

TYPED_TEST_P(NodeValueFieldFaults, StepsFromAnyTextLeaveAValueText) {
    auto& f = *this->form;
    const auto actions = TypeParam::StepActions(f);
    ASSERT_FALSE(actions.empty());
    testsupport::Click(f.RadioSin);  // every value control enabled
    for (const auto& [field, press] : actions) {
        for (const std::string& text : HostileTexts()) {
            SCOPED_TRACE(field->Name + " holding " + testing::PrintToString(text.substr(0, 40)));
            this->SetTextOf(field, text);
            press();
            EXPECT_TRUE(TypeParam::IsValueText(this->TextOf(field))) << this->TextOf(field);
            EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());
        }
    }
}

// Bounds as far apart as the value fields take them, equal or reversed: the
// fixed-value mode sends its value, every other mode stays between the
// bounds, or one jitter step beyond.
TYPED_TEST_P(NodeValueFieldFaults, EveryModeKeepsToBoundsAtTheEndsOfTheRange) {
    auto& f = *this->form;
    const auto fields = TypeParam::ValueFields(f);
    ASSERT_EQ(fields.size(), 2u);
    f.CSpinCycle->SetText("8");  // a few turns of the curve in a few ticks
    for (const auto& [min, max] : TypeParam::Bounds()) {
        const std::string lo = TypeParam::LineValue(min);
        const std::string hi = TypeParam::LineValue(max);
        for (const bool jitter : {false, true}) {
            if (jitter && !TypeParam::kJitter) continue;
            const double reach = jitter ? TypeParam::kJitterReach : 0;
            for (vcl::TRadioButton* mode : TypeParam::Modes(f)) {
                SCOPED_TRACE(mode->Name + (jitter ? " with jitter" : "") + ", " + min + " to " +
                             max);
                this->SetTextOf(fields[0], max);
                this->SetTextOf(fields[1], min);
                f.CheckShake->SetChecked(jitter);
                testsupport::Click(mode);
                testsupport::Click(f.ButtonStart);
                for (int i = 0; i < 20; ++i) {
                    const std::string got = this->TickSends();
                    if (mode == f.RadioFix && !jitter)
                        EXPECT_EQ(got, hi);
                    else if (mode == f.RadioFix)
                        EXPECT_TRUE(Near(got, hi, reach));
                    else
                        EXPECT_TRUE(Between(got, lo, hi, reach));
                }
                testsupport::Click(f.ButtonStop);
            }
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P(NodeValueFieldFaults, StepsFromAnyTextLeaveAValueText,
                            EveryModeKeepsToBoundsAtTheEndsOfTheRange);

}  // namespace faults
