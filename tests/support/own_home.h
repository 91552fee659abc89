// Every test binary keeps its files in folders of its own: whatever Qt, the
// file dialog or a font cache saves lands there and goes with the binary,
// never into the home of whoever runs the tests.
#pragma once

#include <string>

namespace testsupport {

// Called once from main: a new folder under TMPDIR (else /tmp) with HOME and
// the XDG config, cache, data, state and runtime folders inside, set in the
// environment for this process and what it starts, and removed at its exit.
// Returns "" or what failed.
std::string UseOwnHome();

}  // namespace testsupport
