/*
 * Tests that the host lookup turns IPv4 addresses into text and resolves names against a fixed
 * hosts file and the adapters of a network namespace. Each lookup runs in a forked child. The
 * child may join a given network namespace, takes UTS and mount namespaces of its own, sets the
 * host name and bind-mounts the fixture's files over /etc. It writes a report with one line per
 * step into a pipe. RunAs reads the report back, waits for the child and splits it into lines,
 * which each test compares with Expected.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lan.h"
#include "netns.h"
#include "sockets/hostlookup.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Cases are written in host order and passed through htonl, because AddressToText takes network
// order: 0xC0A80101 becomes the bytes C0 A8 01 01, read as 192.168.1.1.
TEST(AddressToText, DottedDecimalOfNetworkOrder) {
    const struct {
        std::uint32_t hostOrder;
        const char* text;
    } cases[] = {
        {0xC0A80101u, "192.168.1.1"}, {0x7F000001u, "127.0.0.1"},       {0x0A000203u, "10.0.2.3"},
        {0x00000000u, "0.0.0.0"},     {0xFFFFFFFFu, "255.255.255.255"},
    };
    for (const auto& c : cases) EXPECT_EQ(sockets::AddressToText(htonl(c.hostOrder)), c.text);
}

constexpr const char* kHosts =
    "127.0.0.1 localhost\n"
    "127.0.1.1 uecs-field-pc\n"  // what a stock install maps its own name to
    "192.0.2.7 uecs-node-a\n"
    "198.51.100.9 other-node\n"
    "10.1.2.3 uecs-node-a\n"
    "192.0.2.200 uecs-field-pc-2\n"
    "192.0.2.201 uecs-field-pc.lan\n"
    "2001:db8::5 uecs-node-v6\n";

// Files that the child lays over the system's own in a mount namespace of
// its own, so that the resolver reads nothing but them.
class HostLookupTest : public testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so pattern holds the directory it made; dir_ is set
    // only after that succeeds. "hosts: files" limits glibc's name lookup to the hosts file, and
    // "multi on" lets one name return every line it appears on.
    void SetUp() override {
        char pattern[] = "/tmp/net_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
        dir_ = pattern;
        Write("hosts", kHosts);
        Write("nsswitch.conf", "hosts: files\n");
        Write("host.conf", "multi on\n");
    }
    // dir_ stays empty when SetUp failed before setting it, so nothing is removed then.
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Runs the lookup of `lookupName` (empty: the host name) in a child
    // under `hostName`, on `network` (null: the test's own, only lo); its
    // report, line by line, or a line "fail <reason>".
    std::vector<std::string> RunAs(const std::string& hostName,
                                   const testsupport::NetNamespace* network = nullptr,
                                   const std::string& lookupName = "") {
        int fds[2];
        // O_CLOEXEC keeps the pipe out of any program the process might exec.
        if (pipe2(fds, O_CLOEXEC) != 0) return {"fail pipe: "s + std::strerror(errno)};
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string report = Child(hostName, network, lookupName);
            const char* p = report.data();
            std::size_t left = report.size();
            // write may take only part of the report, so the loop goes on from where the last
            // write stopped.
            while (left > 0) {
                const ssize_t n = write(fds[1], p, left);
                if (n <= 0) break;
                p += n;
                left -= static_cast<std::size_t>(n);
            }
            // _exit skips atexit handlers and static destructors, which in the forked copy belong
            // to the parent's test state.
            _exit(0);
        }
        // The parent must close its write end, or read would never see end of file after the child
        // exits.
        close(fds[1]);
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // The child exits 0 even when its setup fails, since it reports failure as text, so any
        // other status means it crashed or was killed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    void Write(const char* name, const char* text) {
        std::ofstream out(dir_ / name);
        out << text;
        ASSERT_TRUE(out.flush()) << name;
    }

    // Reads errno when called, so it must come right after the call that failed.
    static std::string Failure(const std::string& what) {
        return "fail " + what + ": " + std::strerror(errno) + "\n";
    }

    std::string Child(const std::string& hostName, const testsupport::NetNamespace* network,
                      const std::string& lookupName) const {
        // setns comes before unshare, so the new namespaces are made on top of the chosen network.
        // Making / recursively private keeps the bind mounts below from spreading back into the
        // parent's mount namespace.
        if (network != nullptr && setns(network->Descriptor(), CLONE_NEWNET) != 0)
            return Failure("setns");
        if (unshare(CLONE_NEWUTS | CLONE_NEWNS) != 0) return Failure("unshare");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Failure("private mounts");
        if (sethostname(hostName.data(), hostName.size()) != 0) return Failure("sethostname");
        for (const char* name : {"hosts", "nsswitch.conf", "host.conf"}) {
            const fs::path target = fs::path("/etc") / name;
            if (!fs::exists(target)) {
                // host.conf may be absent on a system, and the resolver then does without it.
                // hosts and nsswitch.conf are required because a bind mount needs a file to cover.
                if (std::string(name) == "host.conf") continue;
                return "fail no " + target.string() + " to lay a file over\n";
            }
            if (mount((dir_ / name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return Failure("bind " + target.string());
        }

        sockets::HostLookup& lookup = sockets::SystemHostLookup();
        std::ostringstream out;
        out << "startup " << lookup.Startup() << "\n";
        char name[256] = {};
        const int rc = lookup.GetHostName(name, sizeof name);
        out << "hostname " << rc << " " << (rc == 0 ? name : "") << "\n";
        // The length given is exactly the name's length, leaving no room for a terminator. For
        // "uecs-node-a" that is 11 bytes, and a call that does not fail here makes "cut" report 0.
        char exact[256];
        out << "cut " << (lookup.GetHostName(exact, static_cast<int>(hostName.size())) != 0)
            << "\n";
        // The vector is seeded with 1.1.1.1. Expected results never contain that address, even for
        // "resolved 0", so GetHostByName must replace the contents rather than add to them.
        std::vector<std::uint32_t> addresses{0x01010101u};
        const bool resolved =
            lookup.GetHostByName(lookupName.empty() ? name : lookupName.c_str(), addresses);
        out << "resolved " << resolved << "\n";
        for (std::uint32_t a : addresses) out << "address " << sockets::AddressToText(a) << "\n";
        lookup.Cleanup();
        return out.str();
    }

    // The temporary directory that holds the three files laid over /etc.
    fs::path dir_;
};

// Fails the test where the child could not set itself up.
#define ASSERT_REPORTED(report)                                                \
    do {                                                                       \
        ASSERT_FALSE((report).empty());                                        \
        ASSERT_NE((report)[0].rfind("fail ", 0), 0u)                           \
            << "cannot control the host name here: " << (report)[0].substr(5); \
    } while (0)

using Lines = std::vector<std::string>;

// Every child that set itself up reports the same three lines first: Startup returned 0,
// GetHostName succeeded with the name that was set, and the cut buffer made GetHostName fail.
Lines Expected(const std::string& hostName, const Lines& resolution) {
    Lines expected = {"startup 0", "hostname 0 " + hostName, "cut 1"};
    expected.insert(expected.end(), resolution.begin(), resolution.end());
    return expected;
}

// With no network given, the child stays in the test's own namespace. There the hosts file alone
// decides.
TEST_F(HostLookupTest, WithoutAdaptersTheResolverAnswers) {
    const struct {
        const char* hostName;
        Lines resolution;
    } cases[] = {
        // Listed twice, apart: both, in the order of the file.
        {"uecs-node-a", {"resolved 1", "address 192.0.2.7", "address 10.1.2.3"}},
        {"uecs-field-pc", {"resolved 1", "address 127.0.1.1"}},
        {"uecs-node-unlisted", {"resolved 0"}},
        // IPv4 only: a name with nothing but an IPv6 address does not resolve.
        {"uecs-node-v6", {"resolved 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostName);
        const Lines report = RunAs(c.hostName);
        ASSERT_REPORTED(report);
        EXPECT_EQ(report, Expected(c.hostName, c.resolution));
    }
}

TEST_F(HostLookupTest, OneAdapterIsTheOwnNamesAnswer) {
    testsupport::NetNamespace pc, lan;
    testsupport::AddVeth({pc, "eth0", {"192.0.2.2/24"}}, {lan, "eth0", {"192.0.2.1/24"}});
    const Lines report = RunAs("uecs-field-pc", &pc);
    ASSERT_REPORTED(report);
    EXPECT_EQ(report, Expected("uecs-field-pc", {"resolved 1", "address 192.0.2.2"}));
}

TEST_F(HostLookupTest, OwnNameAnswersWithTheAdaptersOnANetworkInTheSystemsOrder) {
    testsupport::NetNamespace pc, far;
    // Made in this order, so listed in it: first eth-a's addresses as they
    // were added (the alias among them), then eth-b's.
    testsupport::AddVeth(
        {pc, "eth-a", {"192.0.2.2/24", "192.0.2.9/24", "192.0.2.77/24 label eth-a:1"}},
        {far, "far-a", {"192.0.2.1/24"}});
    testsupport::AddVeth({pc, "eth-down", {"198.51.100.5/24"}, false}, {far, "far-down", {}});
    testsupport::AddVeth({pc, "eth-cut", {"203.0.113.2/24"}}, {far, "far-cut", {}, false});
    testsupport::AddVeth({pc, "eth-b", {"198.51.100.66/24"}}, {far, "far-b", {"198.51.100.1/24"}});
    pc.Ip("addr add 203.0.113.50/32 dev lo");
    // Waits for eth-a to come into operation before anything is listed, so the listing does not
    // catch it part-way.
    pc.WaitInOperation("eth-a");
    const Lines adapters = {"resolved 1", "address 192.0.2.2", "address 192.0.2.9",
                            "address 192.0.2.77", "address 198.51.100.66"};
    {
        // The order is the one getifaddrs lists them in.
        testsupport::ScopedNamespace inside(pc);
        // Reads the system's list with the same filter the expected lines assume: IPv4 only, up
        // and running, not loopback. This confirms that the expected order is the one getifaddrs
        // gives.
        ifaddrs* list = nullptr;
        ASSERT_EQ(getifaddrs(&list), 0) << std::strerror(errno);
        Lines listed = {"resolved 1"};
        for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
            const unsigned inOperation = IFF_UP | IFF_RUNNING;
            if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET ||
                (a->ifa_flags & inOperation) != inOperation || (a->ifa_flags & IFF_LOOPBACK))
                continue;
            const auto* address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            listed.push_back("address " + sockets::AddressToText(address->sin_addr.s_addr));
        }
        freeifaddrs(list);
        EXPECT_EQ(listed, adapters);
    }
    const struct {
        const char* what;
        const char* hostName;
        const char* lookupName;
        Lines resolution;
    } cases[] = {
        {"mapped to 127.0.1.1 in the hosts file", "uecs-field-pc", "", adapters},
        {"not in the hosts file", "uecs-node-unlisted", "", adapters},
        {"written in capitals", "uecs-field-pc", "UECS-FIELD-PC", adapters},
        {"another host's name",
         "uecs-field-pc",
         "other-node",
         {"resolved 1", "address 198.51.100.9"}},
        {"a name that only begins with the host name",
         "uecs-field-pc",
         "uecs-field-pc-2",
         {"resolved 1", "address 192.0.2.200"}},
        {"the host name with a domain",
         "uecs-field-pc",
         "uecs-field-pc.lan",
         {"resolved 1", "address 192.0.2.201"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines report = RunAs(c.hostName, &pc, c.lookupName);
        ASSERT_REPORTED(report);
        EXPECT_EQ(report, Expected(c.hostName, c.resolution));
    }
}

// A VPN's tun made before the LAN adapter: the message names the LAN's
// address, which the broadcast leaves by; the tun's own end comes after it.
TEST_F(HostLookupTest, PointToPointAdaptersComeAfterTheBroadcastOnes) {
    testsupport::NetNamespace pc, lan;
    testsupport::TunDevice tun(pc, "tun0", "10.8.0.1", "10.8.0.2");
    {
        SCOPED_TRACE("the tun alone");
        const Lines report = RunAs("uecs-field-pc", &pc);
        ASSERT_REPORTED(report);
        EXPECT_EQ(report, Expected("uecs-field-pc", {"resolved 1", "address 10.8.0.1"}));
    }
    testsupport::AddVeth({pc, "eth0", {"192.0.2.2/24"}}, {lan, "eth0", {"192.0.2.1/24"}});
    const Lines report = RunAs("uecs-field-pc", &pc);
    ASSERT_REPORTED(report);
    EXPECT_EQ(report,
              Expected("uecs-field-pc", {"resolved 1", "address 192.0.2.2", "address 10.8.0.1"}));
}

}  // namespace
