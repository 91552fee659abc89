/*
 * Builds the one-line XML text of a CCM send and escapes the text the operator typed. XmlText
 * walks its input one UTF-8 sequence at a time through Utf8Length. It turns each invalid sequence,
 * and each code point that XmlChar rejects, into one '?'. It escapes the markup characters and
 * writes tab, LF and CR as numeric references. BuildCcmMessage escapes only the type and IP; the
 * value text goes in as given, and the numeric fields are written by std::to_string.
 */
#include "node/CcmMessage.h"

namespace node {
namespace {

// Length of the valid UTF-8 sequence at `p`, 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i, char32_t& cp) {
    // b reads the k-th byte after i; the caller keeps i inside s, and the length check below keeps
    // every later k inside it.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // C0 and C1 are not accepted as lead bytes, since they could only start overlong two-byte
    // forms; F4 is the highest lead, and the range check below cuts off anything above 10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // E0 80 80 decodes to 0 and is rejected as overlong; ED A0 80 decodes to D800, a surrogate,
    // and is rejected too.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// This excludes the control characters below 0x20 other than tab, LF and CR, as well as the
// surrogates, FFFE and FFFF.
bool XmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

std::string XmlText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t n = Utf8Length(s, i, cp);
        // A lone 0x80 byte becomes one '?' and the walk moves on by one byte; EF BF BF is valid
        // UTF-8 for FFFF, so all three bytes become a single '?'.
        if (n == 0 || !XmlChar(cp)) {
            out.push_back('?');
            i += n == 0 ? 1 : n;
            continue;
        }
        switch (cp) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // As references, so that the message stays one line and reads
            // back with the very characters typed.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            // Every other accepted character is copied as its original bytes.
            default: out.append(s.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string BuildCcmMessage(const CcmFields& f, std::string_view valueText) {
    std::string m;
    m.reserve(160);
    m += "<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\"";
    m += XmlText(f.type);
    // std::to_string writes plain decimal, with a leading '-' for a negative number.
    m += "\" room=\"" + std::to_string(f.room);
    m += "\" region=\"" + std::to_string(f.region);
    m += "\" order=\"" + std::to_string(f.order);
    m += "\" priority=\"" + std::to_string(f.priority) + "\">";
    m += valueText;
    m += "</DATA><IP>";
    m += XmlText(f.ip);
    m += "</IP></UECS>";
    return m;
}

}  // namespace node
