// While it lives, the process cannot open any further descriptor.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

class ScopedNoDescriptors {
public:
    ScopedNoDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(lowestFree);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~ScopedNoDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    ScopedNoDescriptors(const ScopedNoDescriptors&) = delete;
    ScopedNoDescriptors& operator=(const ScopedNoDescriptors&) = delete;

private:
    rlimit saved_{};
};
