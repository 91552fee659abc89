// The start-up of every node program.
#pragma once

#include <functional>
#include <string_view>

#include "vcl/forms.h"

namespace node {

// True when there is a display to open a window on; otherwise says on
// standard error what the program needs.
bool CheckDisplay(const char* program);

// Initialises the application object, runs `createAndRun` inside the one
// exception handler of the start-up and returns the exit code.
int RunApplication(int& argc, char** argv, std::string_view icon,
                   const std::function<void()>& createAndRun);

// Creates the main window into `form` and runs the message loop until it closes.
template <class TForm1>
int RunNodeProgram(int argc, char** argv, TForm1*& form, std::string_view icon) {
    return RunApplication(argc, argv, icon, [&form] {
        vcl::Application->CreateForm(form);
        vcl::Application->Run();
    });
}

}  // namespace node
