// The timer's countdown rules, read from the Qt timer underneath.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <functional>

#include "demo_form.h"
#include "forms.h"

namespace {

// SetUp clears the calls made while the form was built, so that Ticks counts only ticks. TearDown
// discards error boxes without checking them, because one test shows them on purpose.
class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        form = testsupport::MakeForm<vcltest::DemoForm>();
        timer = form->Get<vcl::TTimer>("Timer1");
        form->TakeCalls();
    }
    void TearDown() override {
        form.reset();
        testsupport::TakeErrorBoxes();
    }
    // Remaining is in milliseconds, as QTimer::remainingTime gives it, and is -1 while the Qt
    // timer is stopped.
    int Remaining() const { return timer->QtTimer()->remainingTime(); }
    bool Active() const { return timer->QtTimer()->isActive(); }
    int Ticks() const {
        int n = 0;
        // The count includes only log entries for Timer1's tick, not other calls the form records.
        for (const std::string& call : form->calls) n += call == "Tick:Timer1";
        return n;
    }
    // Dispatches until `done`; the deadline only keeps a broken timer from hanging the test.
    template <class Done>
    void RunUntil(Done done) {
        // 10000 ms bounds the wait, and the loop stops earlier as soon as done() holds.
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired()) {
            testsupport::App().ProcessMessages();
            // Sleeping 1 ms per round lets a 1 ms timer come due between dispatches.
            QThread::msleep(1);
        }
    }
    static void LetTimePass() { QThread::msleep(100); }

    std::unique_ptr<vcltest::DemoForm> form;
    vcl::TTimer* timer = nullptr;
};

// The interval has to lie between 99000 and 100000 ms, which shows that switching on started a
// fresh full countdown.
TEST_F(TimerTest, SwitchingOnStartsAWholeInterval) {
    EXPECT_FALSE(Active());
    timer->SetInterval(100000);
    EXPECT_FALSE(Active());  // only stored while off
    timer->SetEnabled(true);
    ASSERT_TRUE(Active());
    EXPECT_GT(Remaining(), 99000);
    EXPECT_LE(Remaining(), 100000);
    testsupport::App().ProcessMessages();
    EXPECT_EQ(Ticks(), 0);
    timer->SetEnabled(false);
    EXPECT_FALSE(Active());
}

// Setting Enabled and Interval to the values they already hold must not restart: after 100 ms the
// remaining time is no larger than before.
TEST_F(TimerTest, SettingTheSameValueChangesNothing) {
    timer->SetInterval(100000);
    timer->SetEnabled(true);
    LetTimePass();
    const int before = Remaining();
    timer->SetEnabled(true);
    timer->SetInterval(100000);
    EXPECT_LE(Remaining(), before);
}

// 99999 is shorter than 100000, yet the remaining time goes up, about 99900 before and about 99999
// after, because the countdown starts over.
TEST_F(TimerTest, ANewIntervalWhileOnRestartsTheCountdown) {
    timer->SetInterval(100000);
    timer->SetEnabled(true);
    LetTimePass();
    const int before = Remaining();
    timer->SetInterval(99999);
    EXPECT_GT(Remaining(), before);
    EXPECT_EQ(timer->QtTimer()->interval(), 99999);
}

// Enabled reads true while the Qt timer stays stopped at interval 0; a nonzero interval given
// while enabled starts it.
TEST_F(TimerTest, AnIntervalOfZeroNeverTicks) {
    timer->SetInterval(0);
    timer->SetEnabled(true);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_FALSE(Active());
    timer->SetInterval(5);
    EXPECT_TRUE(Active());
}

TEST_F(TimerTest, TicksComeWithTheTimerAsSender) {
    timer->SetInterval(1);
    timer->SetEnabled(true);
    RunUntil([this] { return Ticks() >= 3; });
    EXPECT_GE(Ticks(), 3);
    // Every entry in the log must be a Timer1 tick, which shows the handler received the timer as
    // its sender.
    for (const std::string& call : form->calls) EXPECT_EQ(call, "Tick:Timer1");
}

// The Qt timer has fired and its tick waits in the queue when the countdown
// ends: that tick belongs to the old countdown and never comes.
TEST_F(TimerTest, SwitchingOffDropsATickThatWasDue) {
    // Each case ends the countdown from a timeout slot connected after the wrapper's own, so the
    // wrapper's tick is already queued when the countdown ends.
    const struct {
        const char* what;
        std::function<void()> end;
    } cases[] = {
        {"switched off", [this] { timer->SetEnabled(false); }},
        {"switched off and on again",
         [this] {
             timer->SetEnabled(false);
             timer->SetInterval(100000);
             timer->SetEnabled(true);
         }},
        {"given a new interval", [this] { timer->SetInterval(100000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The timer is switched off first so that the enable below starts a fresh 1 ms countdown,
        // whatever the previous case left.
        timer->SetEnabled(false);
        timer->SetInterval(1);
        timer->SetEnabled(true);
        // Runs after the timer's own handler, which queued the tick.
        bool fired = false;
        const QMetaObject::Connection ending =
            QObject::connect(timer->QtTimer(), &QTimer::timeout, [&] {
                // Only the first timeout ends the countdown; the flag stops later timeouts from
                // running c.end again.
                if (!fired) c.end();
                fired = true;
            });
        RunUntil([&] { return fired; });
        QObject::disconnect(ending);
        ASSERT_TRUE(fired);
        // Several dispatch rounds give any queued tick every chance to arrive before the count is
        // checked.
        for (int i = 0; i < 5; ++i) testsupport::App().ProcessMessages();
        EXPECT_EQ(Ticks(), 0);
    }
}

// The box text adds a full stop to the exception message. A second box proves a tick ran after the
// failure, and the timer is still enabled and running.
TEST_F(TimerTest, AFailingTickShowsTheErrorBoxAndTheTimerGoesOn) {
    form->onTick = [] { throw vcl::Exception("tick failed"); };
    timer->SetInterval(1);
    timer->SetEnabled(true);
    std::vector<testsupport::ErrorBox> boxes;
    RunUntil([&] {
        for (auto& box : testsupport::TakeErrorBoxes()) boxes.push_back(box);
        return boxes.size() >= 2;
    });
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "tick failed.");
    EXPECT_TRUE(timer->Enabled());
    EXPECT_TRUE(Active());
}

TEST_F(TimerTest, TicksGoOnWhileATickWaitsInAModalLoop) {
    // As when a tick shows a box: its own loop runs until the next ticks came.
    bool inside = false;
    int ticksInside = 0;
    // The first tick stays in its own dispatch loop; the ticks that reach the handler meanwhile
    // only count and return, so the nested loop can end.
    form->onTick = [&] {
        if (inside) {
            ++ticksInside;
            return;
        }
        inside = true;
        RunUntil([&] { return ticksInside >= 2; });
        inside = false;
    };
    timer->SetInterval(1);
    timer->SetEnabled(true);
    RunUntil([&] { return ticksInside >= 2; });
    EXPECT_GE(ticksInside, 2);
}

}  // namespace
