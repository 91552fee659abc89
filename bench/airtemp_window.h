// The real air-temperature window, built as the tests build it, for the
// benchmarks: offscreen with its ticks driven directly, or on an X display
// ticked by its own timer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "airtemp/Unit1.h"
#include "forms.h"
#include "netns.h"
#include "reference.h"

namespace bench {

enum class Mode { Fixed, Sine, Random, File };

inline const char* ModeName(Mode mode) {
    switch (mode) {
        case Mode::Fixed: return "fixed";
        case Mode::Sine: return "sine";
        case Mode::Random: return "random";
        case Mode::File: return "file";
    }
    return "";
}

inline bool ParseMode(std::string_view name, Mode& mode) {
    for (const Mode m : {Mode::Fixed, Mode::Sine, Mode::Random, Mode::File})
        if (name == ModeName(m)) {
            mode = m;
            return true;
        }
    return false;
}

// Offscreen, in a network namespace of our own; false (said on standard
// error) when the namespace cannot be made, and then nothing may be sent.
inline bool PrepareProcess(const char* program) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 0);
    testsupport::IsolateNetwork();
    if (testsupport::NetworkIsolated()) return true;
    std::fprintf(stderr, "%s: no private network namespace, nothing sent: %s\n", program,
                 testsupport::IsolationError().c_str());
    return false;
}

// On the X display of $DISPLAY, whose server listens in this process's
// network namespace: so the namespace has to be a private one already (the
// benchmark script's); false, said on standard error, when it is not.
inline bool PrepareDisplayProcess(const char* program) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LC_ALL", "C.UTF-8", 0);
    if (OnlyLoopback()) return true;
    std::fprintf(stderr, "%s: not in a private network namespace, nothing sent\n", program);
    return false;
}

class AirTempWindow {
public:
    AirTempWindow() : form_(testsupport::MakeForm<airtemp::TForm1>()) {
        char pattern[] = "/tmp/bench-values-XXXXXX";
        dir_ = mkdtemp(pattern);
        // A day of readings, played in a loop.
        std::ofstream out(dir_ / "values.txt");
        for (int i = 0; i < 1440; ++i) out << 15.0 + (i % 100) * 0.1 << "\n";
        form_->EditFile->SetText((dir_ / "values.txt").string());
        form_->CheckLoop->SetChecked(true);
    }
    ~AirTempWindow() {
        form_.reset();
        std::filesystem::remove_all(dir_);
    }
    AirTempWindow(const AirTempWindow&) = delete;
    AirTempWindow& operator=(const AirTempWindow&) = delete;

    airtemp::TForm1& Form() { return *form_; }

    // As the operator picks a mode; the timer stays off, the ticks are ours.
    void Select(Mode mode) {
        vcl::TRadioButton* button = mode == Mode::Fixed    ? form_->RadioFix
                                    : mode == Mode::Sine   ? form_->RadioSin
                                    : mode == Mode::Random ? form_->RadioRnd
                                                           : form_->RadioFile;
        testsupport::Click(button);
    }

    // As the operator starts it: "1秒", then the start button; the window's
    // own timer ticks from then on.
    void StartAtOneSecond() {
        testsupport::ClickItem(form_->RadioGroup1, 0);
        testsupport::Click(form_->ButtonStart);
    }

    void Tick() { form_->Timer1Timer(form_->Timer1); }
    // What the event loop does after a tick: repaint the log and the label.
    void Paint() { testsupport::App().ProcessMessages(); }

    // The newest log line, to see that the ticks really sent.
    std::string LastLine() {
        vcl::TStrings& lines = form_->Memo1->Lines();
        return lines.Count() == 0 ? std::string() : lines.Strings(lines.Count() - 1);
    }

private:
    std::unique_ptr<airtemp::TForm1> form_;
    std::filesystem::path dir_;
};

}  // namespace bench
