/*
 * Checks for a display before any window exists, then builds the application object, registers the
 * UDP client class for the form reader, sets the icon and runs the caller's form creation and
 * message loop. Any exception thrown there is turned into a shown message instead of leaving the
 * program.
 */
#include "node/Program.h"

#include <cstdio>
#include <cstdlib>

#include "indy/IdUDPClient.h"
#include "vcl/forms.h"

namespace node {

bool CheckDisplay(const char* program) {
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return true;
    std::fprintf(stderr,
                 "%s: no display. This is a desktop program: start it in a desktop session,\n"
                 "or under a virtual display, for example: xvfb-run -a %s\n",
                 program, program);
    return false;
}

int RunApplication(int& argc, char** argv, std::string_view icon,
                   const std::function<void()>& createAndRun) {
    if (!CheckDisplay(argc > 0 ? argv[0] : "node")) return 1;
    vcl::TApplication application(argc, argv);
    try {
        indy::TIdUDPClient::Register();
        vcl::Application->SetIcon(icon);
        createAndRun();
    } catch (const vcl::Exception& e) {
        vcl::Application->ShowException(e.Message());
    } catch (...) {
        vcl::Application->ShowException("");
    }
    // The exit code is 0 even after an exception was shown; only a missing display gives 1.
    return 0;
}

}  // namespace node
