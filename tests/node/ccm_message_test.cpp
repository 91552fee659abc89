/*
 * These tests check node::BuildCcmMessage in two ways. The design example and plain integers are
 * compared as exact text. Operator-supplied type and IP texts are read back through
 * QXmlStreamReader, which must find the message well-formed and recover each text unchanged, or
 * with '?' where XML cannot carry a character.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "node/CcmMessage.h"

namespace {

// The fields in order are type, room, region, order, priority and IP, as the expected texts below
// show.
node::CcmFields Design() { return {"InAirTemp", 1, 1, 1, 29, "192.168.1.1"}; }

// The DATA type attribute and the IP element as an XML parser reads them,
// or an error text when the message is not well-formed.
struct Parsed {
    bool ok = false;
    std::string type, ip, value;
};

// Every token is read through to the end, so a parse error anywhere clears ok. Each later DATA or
// IP element would overwrite the earlier value.
Parsed Parse(const std::string& message) {
    QXmlStreamReader xml(QByteArray::fromStdString(message));
    Parsed p;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("DATA")) {
            p.type = xml.attributes().value("type").toString().toStdString();
            p.value = xml.readElementText().toStdString();
        } else if (xml.isStartElement() && xml.name() == QStringLiteral("IP")) {
            p.ip = xml.readElementText().toStdString();
        }
    }
    p.ok = !xml.hasError();
    return p;
}

TEST(CcmMessage, DesignExampleIsExactly147Bytes) {
    const std::string m = node::BuildCcmMessage(Design(), "14.9");
    EXPECT_EQ(m,
              "<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\"InAirTemp\" room=\"1\" "
              "region=\"1\" order=\"1\" priority=\"29\">14.9</DATA><IP>192.168.1.1</IP></UECS>");
    EXPECT_EQ(m.size(), 147u);
}

TEST(CcmMessage, IntegersAndEmptyTexts) {
    // Negative numbers and empty texts must appear as they are, with empty attribute and element
    // content.
    node::CcmFields f{"", 0, 127, 30000, -5, ""};
    EXPECT_EQ(
        node::BuildCcmMessage(f, "-7"),
        "<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\"\" room=\"0\" region=\"127\" "
        "order=\"30000\" priority=\"-5\">-7</DATA><IP></IP></UECS>");
}

TEST(CcmMessage, OperatorTextsStayWellFormedAndReadBackUnchanged) {
    const struct {
        std::string type, ip;
    } cases[] = {
        {"A&B", "1.2.3.4"}, {"<DATA>", "\"quoted\""},      {"a\"b'c>d", "x&y<z"},
        {"気温", "１９２"}, {"InAirTemp", "192.168.1.1 "},
    };
    for (const auto& c : cases) {
        node::CcmFields f = Design();
        f.type = c.type;
        f.ip = c.ip;
        const Parsed p = Parse(node::BuildCcmMessage(f, "1.0"));
        EXPECT_TRUE(p.ok) << c.type << " / " << c.ip;
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.ip, c.ip);
        EXPECT_EQ(p.value, "1.0");
    }
}

TEST(CcmMessage, CharactersXmlCannotCarryBecomeQuestionMarks) {
    node::CcmFields f = Design();
    // The explicit length keeps the bytes exactly as written: 0x01 and 0xff each become '?', while
    // DEL passes through unchanged.
    f.type = std::string(
                 "a\x01"
                 "b\x7f",
                 4) +
             "\xff";  // control, DEL (allowed), invalid byte
    // The length 3 keeps the embedded zero, which must come back as '?'.
    f.ip = std::string(
        "1\0"
        "2",
        3);
    const std::string m = node::BuildCcmMessage(f, "0.0");
    const Parsed p = Parse(m);
    EXPECT_TRUE(p.ok) << m;
    EXPECT_EQ(p.type, "a?b\x7f?");
    EXPECT_EQ(p.ip, "1?2");
}

}  // namespace
