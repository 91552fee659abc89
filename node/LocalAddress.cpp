#include "node/LocalAddress.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace node {

std::string GetLocalAddress(sockets::HostLookup& api) {
    std::array<std::string, 64> table;
    table.fill("127.0.0.1");
    bool started = false;
    try {
        if (api.Startup() != 0) return table[0];
        started = true;
        std::array<char, 256> name{};
        std::vector<std::uint32_t> addresses;
        if (api.GetHostName(name.data(), static_cast<int>(name.size())) == 0 &&
            api.GetHostByName(name.data(), addresses)) {
            const std::size_t count = std::min(addresses.size(), table.size());
            for (std::size_t i = 0; i < count; ++i) table[i] = sockets::AddressToText(addresses[i]);
        }
        started = false;
        api.Cleanup();
        return table[0];
    } catch (...) {
        if (started) {
            try {
                api.Cleanup();
            } catch (...) {
            }
        }
        return "0";
    }
}

}  // namespace node
