#include <gtest/gtest.h>

#include <cstdio>

#include "netns.h"

int main(int argc, char** argv) {
    testsupport::IsolateNetwork();
    if (!testsupport::NetworkIsolated())
        std::fprintf(stderr, "warning: %s; tests that send will fail\n",
                     testsupport::IsolationError().c_str());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
