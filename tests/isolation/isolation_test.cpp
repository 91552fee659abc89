// A test binary that cannot make its private network namespace must stop
// before its first test and send nothing. Shown on the air-temperature tests,
// whose window tests broadcast, run here with unshare(2) refused by a seccomp
// filter, inside this binary's own private namespace, where a receiver listens
// for anything they might send.
#include <arpa/inet.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netns.h"

#if defined(__x86_64__)
#define NATIVE_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define NATIVE_AUDIT_ARCH AUDIT_ARCH_AARCH64
#else
#error "name this machine's audit architecture for the seccomp filter"
#endif

namespace {

// unshare(2) fails with EPERM from here on, for this process and what it execs.
bool RefuseUnshare() {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NATIVE_AUDIT_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

struct Outcome {
    int exitCode = -1;  // -1 when it did not exit by itself
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

Outcome RunWithoutUnshare(const std::vector<std::string>& args) {
    char dir[] = "/tmp/isolation-XXXXXX";
    if (mkdtemp(dir) == nullptr) return {};
    const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr) ||
            !RefuseUnshare())
            _exit(127);
        std::vector<char*> argv = {const_cast<char*>(VICTIM_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    Outcome run;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = Slurp(out);
    run.err = Slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    rmdir(dir);
    return run;
}

void Broadcast(const std::string& text) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(16520);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

TEST(Isolation, WithoutItsNamespaceATestBinaryRunsNoTestAndSendsNothing) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    // The receiver hears a broadcast from this namespace, so its silence
    // below means that nothing was sent.
    Broadcast("probe");
    const auto probe = receiver.Receive();
    ASSERT_TRUE(probe);
    ASSERT_EQ(probe->bytes, "probe");

    const Outcome run = RunWithoutUnshare({});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, -1) << "did not exit by itself";
    EXPECT_NE(run.exitCode, 127) << "could not be started";
    EXPECT_NE(run.err.find("no private network namespace"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot create a network namespace"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("[ RUN"), std::string::npos) << run.out;
    EXPECT_EQ(receiver.Pending(), 0);

    // Listing runs nothing, so it still works.
    const Outcome list = RunWithoutUnshare({"--gtest_list_tests"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("AirTempWindow."), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("[ RUN"), std::string::npos) << list.out;
    EXPECT_EQ(receiver.Pending(), 0);
}

}  // namespace
