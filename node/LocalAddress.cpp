/*
 * Finds the PC's address for the IP field: it starts the socket layer, resolves the host name and
 * turns the first address to text. Each successful Startup is paired with one Cleanup.
 */
#include "node/LocalAddress.h"

#include <array>
#include <cstdint>
#include <vector>

namespace node {

std::string GetLocalAddress(sockets::HostLookup& api) {
    constexpr const char* kNoAnswer = "127.0.0.1";
    bool started = false;
    try {
        if (api.Startup() != 0) return kNoAnswer;
        started = true;
        std::array<char, 256> name{};
        std::vector<std::uint32_t> addresses;
        std::string result = kNoAnswer;
        if (api.GetHostName(name.data(), static_cast<int>(name.size())) == 0 &&
            api.GetHostByName(name.data(), addresses) && !addresses.empty())
            result = sockets::AddressToText(addresses.front());
        // The flag is cleared before Cleanup, so that if Cleanup itself throws, the handler does
        // not call it a second time.
        started = false;
        api.Cleanup();
        return result;
    } catch (...) {
        if (started) {
            try {
                api.Cleanup();
            } catch (...) {
            }
        }
        // Any exception, whether from the lookup or from Cleanup, gives "0" instead of an address.
        return "0";
    }
}

}  // namespace node
