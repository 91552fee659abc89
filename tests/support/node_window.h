// A fixture for node windows: a fresh window, a fresh generator, ticks run
// directly, the values read back from the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "forms.h"
#include "vcl/dialogs.h"
#include "vcl/sysutils.h"

namespace testsupport {

template <class TForm>
class NodeWindowTest : public testing::Test {
protected:
    void SetUp() override {
        vcl::FormatSettings = vcl::TFormatSettings{};
        crt::ResetRandToProcessStart();
        form = MakeForm<TForm>();
        TakeErrorBoxes();
        char tmpl[] = "/tmp/nodewindow-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        form.reset();
        vcl::TOpenDialog::SetExecuteHook(nullptr);
        std::filesystem::remove_all(dir);
        EXPECT_TRUE(TakeErrorBoxes().empty());
    }

    void Tick() { form->Timer1Timer(form->Timer1); }

    // The value after the tab of the newest time line.
    std::string LastValue() const {
        const auto lines = Lines(form->Memo1);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            const auto tab = it->find('\t');
            if (tab != std::string::npos) return it->substr(tab + 1);
        }
        return "";
    }

    // Starts sending and returns the values of `count` ticks.
    std::vector<std::string> Send(int count) {
        if (!form->Timer1->Enabled()) Click(form->ButtonStart);
        std::vector<std::string> values;
        for (int i = 0; i < count; ++i) {
            Tick();
            values.push_back(LastValue());
        }
        return values;
    }

    std::string WriteFile(const std::string& bytes, const std::string& name = "values.txt") {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::unique_ptr<TForm> form;
    std::filesystem::path dir;
};

}  // namespace testsupport
