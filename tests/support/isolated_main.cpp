#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "netns.h"
#include "own_home.h"

namespace {

// Listing runs no test, so it needs no namespace.
bool OnlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string home = testsupport::UseOwnHome();
    if (!home.empty()) {
        std::fprintf(stderr, "%s: no folders of its own (%s); no test was run\n", argv[0],
                     home.c_str());
        return 1;
    }
    testsupport::IsolateNetwork();
    if (!testsupport::NetworkIsolated() && !OnlyListing(argc, argv)) {
        // Never fall back to the host's network: the tests broadcast.
        std::fprintf(stderr, "%s: no private network namespace (%s); no test was run\n", argv[0],
                     testsupport::IsolationError().c_str());
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
