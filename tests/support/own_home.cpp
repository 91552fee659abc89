/*
 * Creates a fresh folder under TMPDIR (or /tmp when TMPDIR is unset or empty) and makes a home
 * folder and five XDG folders inside it, each with mode 0700. It points the matching environment
 * variables at them. An exit handler removes the whole tree, but only in the process that created
 * it. Each failure comes back as text naming the call, the path and the error.
 */
#include "own_home.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testsupport {
namespace {

std::string root;
pid_t owner = -1;

void RemoveOwnHome() {
    // A child that forked and exits by exit() leaves the folder to its parent.
    if (getpid() != owner || root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace

std::string UseOwnHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/node-test-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return "mkdtemp " + pattern + ": " + std::strerror(errno);
    root = pattern;
    owner = getpid();
    // This is registered before the subfolders exist, so a tree left half built by a failing mkdir
    // is still removed at exit.
    std::atexit(RemoveOwnHome);
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
        {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& f : folders) {
        const std::string path = root + "/" + f.folder;
        if (mkdir(path.c_str(), 0700) != 0) return "mkdir " + path + ": " + std::strerror(errno);
        setenv(f.variable, path.c_str(), 1);
    }
    return "";
}

}  // namespace testsupport
