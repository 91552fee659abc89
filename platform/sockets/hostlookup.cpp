#include "sockets/hostlookup.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "sockets/interfaces.h"

namespace sockets {
namespace {

// A resolver answer bigger than this is not a host entry anyone can use.
constexpr std::size_t kMaxEntryBuffer = std::size_t{1} << 24;

// What Windows answers for the PC's own name: the addresses of its adapters
// that are on a network, in the system's order, those the broadcast leaves
// by first, so that the first one names a network the message reaches. The
// resolver would answer from /etc/hosts first, which maps the name to
// 127.0.1.1 on a stock install.
std::vector<std::uint32_t> AdapterAddresses() {
    std::vector<std::uint32_t> addresses;
    const auto listed = InterfaceAddresses();
    if (!listed) return addresses;
    for (const bool broadcasting : {true, false}) {
        for (const InterfaceAddress& entry : *listed) {
            if (InOperation(entry.flags) && (entry.flags & IFF_LOOPBACK) == 0 &&
                ((entry.flags & IFF_BROADCAST) != 0) == broadcasting)
                addresses.push_back(entry.address);
        }
    }
    return addresses;
}

bool IsOwnName(const char* name) {
    std::array<char, 256> own{};
    if (gethostname(own.data(), own.size() - 1) != 0) return false;
    return strcasecmp(name, own.data()) == 0;
}

class SystemLookup final : public HostLookup {
public:
    // Nothing to start or end on this system.
    int Startup() override { return 0; }
    void Cleanup() override {}

    int GetHostName(char* buffer, int size) override {
        if (buffer == nullptr || size <= 0) return -1;
        const auto length = static_cast<std::size_t>(size);
        if (gethostname(buffer, length) != 0) return -1;
        // Some systems cut a long name without saying so; a cut name is no name.
        if (std::memchr(buffer, '\0', length) == nullptr) {
            buffer[length - 1] = '\0';
            return -1;
        }
        return 0;
    }

    bool GetHostByName(const char* name, std::vector<std::uint32_t>& addresses) override {
        addresses.clear();
        if (name == nullptr) return false;
        if (IsOwnName(name)) {
            addresses = AdapterAddresses();
            if (!addresses.empty()) return true;
        }
        std::vector<char> buffer(1024);
        hostent entry{};
        hostent* result = nullptr;
        while (true) {
            int error = 0;
            const int rc =
                gethostbyname_r(name, &entry, buffer.data(), buffer.size(), &result, &error);
            const bool tooSmall =
                rc == ERANGE || (result == nullptr && error == NETDB_INTERNAL && errno == ERANGE);
            if (!tooSmall) break;
            if (buffer.size() >= kMaxEntryBuffer) return false;
            buffer.resize(buffer.size() * 2);
        }
        if (result == nullptr || result->h_addrtype != AF_INET ||
            result->h_length != sizeof(std::uint32_t))
            return false;
        for (char** address = result->h_addr_list; address != nullptr && *address != nullptr;
             ++address) {
            std::uint32_t value;
            std::memcpy(&value, *address, sizeof value);
            addresses.push_back(value);
        }
        return true;
    }
};

}  // namespace

HostLookup& SystemHostLookup() {
    static SystemLookup lookup;
    return lookup;
}

std::string AddressToText(std::uint32_t networkOrderAddress) {
    in_addr address{};
    address.s_addr = networkOrderAddress;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace sockets
