// Limits on the descriptors the process may open.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

inline int LowestFreeDescriptor() {
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(lowestFree);
    return lowestFree;
}

// While it lives, no descriptor numbered `limit` or higher can be opened;
// those open already stay.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(int limit) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

// While it lives, the process cannot open any further descriptor.
class ScopedNoDescriptors : public ScopedDescriptorLimit {
public:
    ScopedNoDescriptors() : ScopedDescriptorLimit(LowestFreeDescriptor()) {}
};
