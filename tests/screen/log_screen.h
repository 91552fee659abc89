// The log as the operator sees it: after every change the pixels the X server
// holds for the memo are those of the same window painted afresh. Each
// program's binary instantiates the suite with its own window.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "crt/crt.h"
#include "forms.h"
#include "netns.h"
#include "screen.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"
#include "vcl/sysutils.h"

namespace screen {

template <class TForm>
class LogOnScreen : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartOwnDisplay(); }

    void SetUp() override {
        vcl::FormatSettings = vcl::TFormatSettings{};
        crt::ResetRandToProcessStart();
        form = testsupport::MakeForm<TForm>();
        testsupport::RunEvents(200);  // mapped and drawn once
        testsupport::TakeErrorBoxes();
    }
    void TearDown() override {
        form.reset();
        EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());
    }

    QWidget* Memo() const { return form->Memo1->Widget(); }

    // What the screen shows of the log against a fresh paint of the window.
    void ExpectLogAsPaintedAfresh(const std::string& when) {
        const QImage shown = testsupport::ScreenPixels(Memo());
        const QImage fresh = testsupport::FreshPixels(Memo());
        EXPECT_EQ(testsupport::PixelDifference(shown, fresh), "") << when;
    }

    void Tick() { form->Timer1Timer(form->Timer1); }
    void Start() { testsupport::Click(form->ButtonStart); }
    void Stop() { testsupport::Click(form->ButtonStop); }

    // Ticks, each followed by what the screen shows.
    void Ticks(int count, const std::string& what) {
        for (int i = 1; i <= count; ++i) {
            Tick();
            ExpectLogAsPaintedAfresh(what + ", tick " + std::to_string(i) + ", " +
                                     std::to_string(form->Memo1->Lines().Count()) + " lines");
        }
    }

    std::unique_ptr<TForm> form;
};

TYPED_TEST_SUITE_P(LogOnScreen);

// Every tick past the fifteenth line cuts the oldest one.
TYPED_TEST_P(LogOnScreen, TicksCuttingOneLineAtATime) {
    REQUIRE_ISOLATED_NETWORK();
    this->Start();
    this->Ticks(20, "sending");
}

// Views of as many lines as the log holds, and one more or less: as with a
// face of smaller lines, the cut may bring the view to the first line.
TYPED_TEST_P(LogOnScreen, TicksWithTheViewAtTheFirstLines) {
    REQUIRE_ISOLATED_NETWORK();
    QWidget* memo = this->Memo();
    const int lineHeight = memo->fontMetrics().lineSpacing();
    for (const int rows : {14, 15, 16}) {
        memo->resize(memo->width(), lineHeight * rows + 10);
        testsupport::RunEvents(50);
        this->Start();
        this->Ticks(17, "a view of " + std::to_string(rows) + " lines");
        this->Stop();
    }
}

// A failed send adds its line under the tick's, and the cut takes two.
TYPED_TEST_P(LogOnScreen, FailedSendsAddingTwoLinesATick) {
    REQUIRE_ISOLATED_NETWORK();
    this->Start();
    this->Ticks(8, "sending");
    testsupport::ScopedNoRoute noRoute;
    this->Ticks(12, "no route");
}

// The lines of a stop and a start wait for the next tick, which cuts them
// all at once with the oldest.
TYPED_TEST_P(LogOnScreen, StopAndStartLinesCutTogether) {
    REQUIRE_ISOLATED_NETWORK();
    this->Start();
    this->Ticks(16, "sending");
    for (int round = 0; round < 3; ++round) {
        this->Stop();
        this->ExpectLogAsPaintedAfresh("stopped");
        this->Start();
        this->ExpectLogAsPaintedAfresh("started again");
        this->Stop();
        this->Start();
        this->Ticks(2, "after stops and starts, round " + std::to_string(round));
    }
}

// A value file that cannot be opened ends ticks early without a cut; the
// first send after it cuts every line they left.
TYPED_TEST_P(LogOnScreen, FileModeEarlyEndsThenASend) {
    REQUIRE_ISOLATED_NETWORK();
    auto& form = this->form;
    this->Start();
    this->Ticks(16, "sending");
    this->Stop();
    char made[] = "/tmp/log-screen-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::filesystem::path dir = made;
    const std::string missing = (dir / "no such file.txt").string();
    const std::string values = (dir / "values.txt").string();
    std::ofstream(values) << "1\n0\n1\n0\n";
    testsupport::Click(form->RadioFile);
    testsupport::TypeInto(form->EditFile, missing);
    for (int round = 0; round < 3; ++round) {
        this->Start();
        this->Tick();
        this->ExpectLogAsPaintedAfresh("the file did not open, round " + std::to_string(round));
    }
    testsupport::TypeInto(form->EditFile, values);
    form->CheckLoop->SetChecked(true);
    this->Start();
    this->Ticks(3, "from the file");
    std::filesystem::remove_all(dir);
}

// Ticks while the window is hidden are shown whole when it comes back.
TYPED_TEST_P(LogOnScreen, TicksWhileTheWindowIsHidden) {
    REQUIRE_ISOLATED_NETWORK();
    QWidget* window = this->form->Widget();
    this->Start();
    this->Ticks(14, "sending");
    for (int round = 0; round < 2; ++round) {
        window->hide();
        testsupport::RunEvents(50);
        for (int i = 0; i < 3 + round; ++i) this->Tick();
        testsupport::RunEvents(50);
        window->show();
        testsupport::RunEvents(150);
        this->ExpectLogAsPaintedAfresh("shown again, round " + std::to_string(round));
        this->Ticks(2, "after the window came back");
    }
}

// A long run has the log's text written whole now and then, between ticks
// that show only their new line.
TYPED_TEST_P(LogOnScreen, LongRunPastTheTextWrittenWhole) {
    REQUIRE_ISOLATED_NETWORK();
    this->Start();
    // The ticks are the test's: the window's own timer would add some
    // between the two captures on a slow run.
    this->form->Timer1->SetEnabled(false);
    for (int i = 0; i < 200; ++i) {
        this->Tick();
        vcl::Application->ProcessMessages();
    }
    this->Ticks(80, "after 200 ticks");
}

REGISTER_TYPED_TEST_SUITE_P(LogOnScreen, TicksCuttingOneLineAtATime,
                            TicksWithTheViewAtTheFirstLines, FailedSendsAddingTwoLinesATick,
                            StopAndStartLinesCutTogether, FileModeEarlyEndsThenASend,
                            TicksWhileTheWindowIsHidden, LongRunPastTheTextWrittenWhole);

}  // namespace screen
