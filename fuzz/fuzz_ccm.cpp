// The CCM message of any CCM type, IP text and numbers: one line of
// well-formed XML (Qt's stream reader is the judge) whose elements and
// attributes read back to what went in, the two texts exactly wherever they
// were text that XML can carry.
#include <fuzzer/FuzzedDataProvider.h>

#include <QXmlStreamReader>
#include <bit>
#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "node/CcmMessage.h"
#include "vcl/sysutils.h"

using fuzzcheck::Quote;

namespace {

// Well-formed UTF-8 of characters that XML 1.0 allows.
bool XmlCarries(std::string_view s) {
    // Walks one UTF-8 sequence per step and rejects the whole text at the first bad one.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Lead bytes C0, C1 and F5 to FF, and stray continuation bytes 80 to BF, get length 0 and
        // are refused.
        const int n = c < 0x80                 ? 1
                      : c >= 0xC2 && c <= 0xDF ? 2
                      : c >= 0xE0 && c <= 0xEF ? 3
                      : c >= 0xF0 && c <= 0xF4 ? 4
                                               : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The mask keeps the lead byte's payload bits, e.g. for n 2 it is 0x7F >> 2 = 0x1F, five
        // bits.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, e.g. E0 80 80 decodes to 0, which is below 0x800.
        if (cp < least[n]) return false;
        // The gaps leave out the controls below 0x20, the surrogates D800 to DFFF, and FFFE and
        // FFFF.
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                             (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!allowed) return false;
        i += n;
    }
    return true;
}

std::string Utf8(QStringView s) { return s.toString().toStdString(); }

// The document as a list of events: elements with their attributes in order,
// runs of text joined.
std::vector<std::string> Events(const std::string& message, std::string& error) {
    QXmlStreamReader reader(QByteArray(message.data(), static_cast<qsizetype>(message.size())));
    std::vector<std::string> events;
    std::string text;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // Any text is flushed before the next non-text token, so runs that the reader splits come
        // out as one event.
        if (token != QXmlStreamReader::Characters && !text.empty())
            events.push_back("text " + std::exchange(text, {}));
        switch (token) {
            case QXmlStreamReader::StartDocument:
                events.push_back("xml " + Utf8(reader.documentVersion()) + " " +
                                 Utf8(reader.documentEncoding()));
                break;
            case QXmlStreamReader::StartElement: {
                std::string e = "<" + Utf8(reader.name());
                for (const auto& a : reader.attributes())
                    e += " " + Utf8(a.name()) + "=" + Utf8(a.value());
                events.push_back(e);
                break;
            }
            case QXmlStreamReader::EndElement: events.push_back("</" + Utf8(reader.name())); break;
            case QXmlStreamReader::Characters: text += Utf8(reader.text()); break;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid: break;
            // Comments, processing instructions and DTD tokens still become events, which shifts
            // the positions the checks below expect.
            default: events.push_back("other " + std::to_string(token));
        }
    }
    // The reader reports atEnd once it hits an error, so the loop stops there and the message is
    // kept.
    if (reader.hasError()) error = Utf8(reader.errorString());
    return events;
}

}  // namespace

// The bytes that go out are the message in the locale's character set; under
// UTF-8 they must be the message itself.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    node::CcmFields f;
    f.room = in.ConsumeIntegral<std::int32_t>();
    f.region = in.ConsumeIntegral<std::int32_t>();
    f.order = in.ConsumeIntegral<std::int32_t>();
    f.priority = in.ConsumeIntegral<std::int32_t>();
    const bool integerForm = in.ConsumeBool();
    // The value text is formed like the decimal and integer forms form theirs: 1 or 2 decimals,
    // either separator, and through bit_cast any double, NaN and infinity included.
    const int decimals = in.ConsumeBool() ? 2 : 1;
    vcl::FormatSettings.DecimalSeparator = in.ConsumeBool() ? ',' : '.';
    const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    const std::string value = integerForm
                                  ? vcl::IntToStr(static_cast<std::int32_t>(bits))
                                  : vcl::FloatToStrFixed(std::bit_cast<double>(bits), decimals);
    f.type = in.ConsumeRandomLengthString(80);
    // Type and IP are arbitrary bytes; the IP takes all input left after the type's at most 80
    // bytes.
    f.ip = in.ConsumeRemainingBytesAsString();

    const std::string message = node::BuildCcmMessage(f, value);
    const std::string what =
        "type " + Quote(f.type) + ", ip " + Quote(f.ip) + ": " + Quote(message);
    FUZZ_CHECK(message.find_first_of("\r\n") == std::string::npos, what + " is not one line");
    FUZZ_CHECK(vcl::ToAnsiCodePage(message) == message, what + " changes on the way out");

    std::string error;
    const std::vector<std::string> events = Events(message, error);
    FUZZ_CHECK(error.empty(), what + ": " + error);
    // Index 6 is the highest that at() reads before the exact count is checked.
    FUZZ_CHECK(events.size() >= 7, what);
    const auto at = [&](std::size_t i) -> const std::string& { return events[i]; };
    const std::string numbers =
        " room=" + std::to_string(f.room) + " region=" + std::to_string(f.region) +
        " order=" + std::to_string(f.order) + " priority=" + std::to_string(f.priority);
    const std::string data0 = "<DATA type=";
    // Expected events: the declaration, UECS with its version, DATA with the type first and the
    // four numbers last, the value text, /DATA and then IP.
    FUZZ_CHECK(at(0) == "xml 1.0 " && at(1) == "<UECS ver=1.00-E10" && at(2).starts_with(data0) &&
                   at(2).ends_with(numbers) && at(3) == "text " + value && at(4) == "</DATA" &&
                   at(5) == "<IP",
               what + ": " + at(2));
    // An IP that is empty after parsing yields no text event, so the list has 8 events instead of
    // 9.
    const bool ipText = at(6).starts_with("text ");
    FUZZ_CHECK(events.size() == (ipText ? 9u : 8u) && events[events.size() - 2] == "</IP" &&
                   events.back() == "</UECS",
               what);
    // Strips the prefix and the numbers, e.g. "<DATA type=A room=1 region=2 order=3 priority=4"
    // leaves "A".
    const std::string type =
        at(2).substr(data0.size(), at(2).size() - data0.size() - numbers.size());
    const std::string ip = ipText ? at(6).substr(5) : "";
    // Bytes XML cannot carry need only keep the document well formed; they are not compared.
    if (XmlCarries(f.type)) FUZZ_CHECK(type == f.type, what + " reads back type " + Quote(type));
    if (XmlCarries(f.ip)) FUZZ_CHECK(ip == f.ip, what + " reads back ip " + Quote(ip));
    return 0;
}
