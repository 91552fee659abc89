// The CCM message: one line of XML per send.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace node {

inline constexpr std::uint16_t kCcmPort = 16520;

struct CcmFields {
    std::string type;
    std::int32_t room = 0;
    std::int32_t region = 0;
    std::int32_t order = 0;
    std::int32_t priority = 0;
    std::string ip;
};

// The message text (UTF-8). The type and IP texts are escaped so that the
// message stays well-formed XML whatever the operator typed; characters that
// XML cannot carry at all become '?'.
std::string BuildCcmMessage(const CcmFields& fields, std::string_view valueText);

// Text for use inside an XML attribute or element.
std::string XmlText(std::string_view utf8);

}  // namespace node
