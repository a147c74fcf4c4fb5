#include <gtest/gtest.h>

#include "novaloft/common/XMLParser.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace SorvanCommon;
using namespace NovaloftTest;

// One line per element: type|section|value|text|attributes in order.
std::vector<std::string> Elements(XMLParser& parser, std::string* error = nullptr) {
    std::vector<std::string> out;
    XMLElement e;
    while (parser.NextElement(e)) {
        std::string line =
            std::to_string(e.type) + "|" + N(e.section) + "|" + N(e.value) + "|" + N(e.text) + "|";
        for (auto& key : e.attributeOrder)
            line += N(key) + "=" + N(e.attributes.at(key)) + ";";
        out.push_back(line);
    }
    if (error) *error = parser.HasFailed() ? N(parser.GetErrorText()) : "";
    return out;
}

struct Case {
    const char16_t* document;
    std::vector<std::string> elements;
    std::string error;
};

TEST(XMLParser, TextDocuments) {
    const Case cases[] = {
        {u"<a><b/></a>", {"1||a||", "1|a|b||", "2|a/b|b||", "2|a|a||"}, ""},
        {u"<a b=\"1\" b=\"2\">", {"1||a||b=2;"}, ""},
        {u"<a b=\"1\" c=\"3\" b=\"2\">", {"1||a||c=3;b=2;"}, ""},
        {u"<a b='x'>", {"1||a||b='x';"}, ""},
        {u"<a x=\"&lt;\">", {"1||a||x=<;"}, ""},
        {u"  Hello   big  world  <a>", {"3||Hello big world||", "1||a||"}, ""},
        {u"say \"a   b\"  c<a>", {"3||say \"a   b\" c||", "1||a||"}, ""},
        {u"<?xml version=\"1.0\"?>", {"4||xml| version=\"1.0\"|"}, ""},
        {u"<!-- x --><a>", {"1||a||"}, ""},
        {u"<a><![CDATA[a&amp;b]]></a>", {"1||a||", "6|a|a&amp;b||", "2|a|a||"}, ""},
        {u"</a>", {}, "Unexpected End"},
        {u"<a></b>", {"1||a||"}, "End 'b' Doesn't Match Start 'a'"},
        // The open name is the path's last component: a name with a "/" in it counts as two.
        {u"<a/b></b></a>", {"1||a/b||", "2|a/b|b||", "2|a|a||"}, ""},
        {u"<a/b></a/b>", {"1||a/b||"}, "End 'a/b' Doesn't Match Start 'b'"},
        {u"<a", {}, "Unexpected End of File"},
        {u"<a></a>", {"1||a||", "2|a|a||"}, ""},
        {u"<a>\x01</a>", {"1||a||"}, "Illegal Character"},
        {u"BINX<a>", {"3||BINX||", "1||a||"}, ""},
        {u"<a>&foo;</a>", {"1||a||", "3|a|&||", "2|a|a||"}, ""},
        {u"<a />", {"1||a||", "2|a|a||"}, ""},
        {u"<a b=\"c\"/>", {"1||a||b=c;", "2|a|a||"}, ""},
        {u"<a b=\"c\" />", {"1||a||b=c;", "2|a|a||"}, ""},
        {u"<a b=c/>", {"1||a||b=c;", "2|a|a||"}, ""},
        {u"<a b = \"c\" d>", {"1||a||b=c;d=;"}, ""},
        {u"<a><b>", {"1||a||", "1|a|b||"}, ""}, // unclosed tags end quietly
        {u"a > b", {}, "Unexpected '>'"},
        {u"<a <b>", {}, "Unexpected '<'"},
        {u"<a x=\"1 < 2 > 0\">", {"1||a||x=1 < 2 > 0;"}, ""},
    };
    for (const Case& c : cases) {
        XMLParser parser;
        parser.SetStringSourceW(c.document);
        std::string error;
        EXPECT_EQ(Elements(parser, &error), c.elements) << N(c.document);
        EXPECT_EQ(error, c.error) << N(c.document);
    }
}

TEST(XMLParser, RawAttributesKeepEntities) {
    XMLParser parser;
    parser.SetStringSourceW(u"<a x=\"&lt;\" y=\"&amp;amp;\">");
    XMLElement e;
    ASSERT_TRUE(parser.NextElement(e));
    EXPECT_EQ(e.attributes[u"x"], u"<");
    EXPECT_EQ(e.rawAttributes[u"x"], u"&lt;");
    EXPECT_EQ(e.attributes[u"y"], u"&amp;");
    EXPECT_EQ(e.rawAttributeOrder, (std::list<std::u16string>{u"x", u"y"}));
}

TEST(XMLParser, LineNumbersCountLineFeeds) {
    XMLParser parser;
    parser.SetStringSourceW(u"<a>\n<b>\n\n</c>");
    XMLElement e;
    while (parser.NextElement(e)) {
    }
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetCurrentLineNum(), 4);
}

TEST(XMLParser, OpenFileDetectsEncodingAndReportsMissingFiles) {
    TempDir dir;
    WriteText(dir / "doc.xml", std::string("\xFF\xFE<\0a\0>\0", 8));
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(dir / "doc.xml"));
    EXPECT_EQ(parser.GetFileName(), dir / "doc.xml");
    std::string error;
    EXPECT_EQ(Elements(parser, &error), std::vector<std::string>{"1||a||"});
    // a file that only starts like a binary document is text from its first character
    WriteText(dir / "binx.xml", "BINX<a/>");
    XMLParser almost;
    ASSERT_TRUE(almost.OpenFile(dir / "binx.xml"));
    EXPECT_EQ(almost.GetCurrentLineNum(), 1);
    EXPECT_EQ(Elements(almost, &error), (std::vector<std::string>{"3||BINX||", "1||a||", "2|a|a||"}));
    EXPECT_EQ(error, "");
    XMLParser missing;
    EXPECT_FALSE(missing.OpenFile(dir / "none.xml"));
    EXPECT_EQ(N(missing.GetErrorText()), "Unable to open file " + (dir / "none.xml"));
    EXPECT_EQ(missing.GetCurrentLineNum(), 0);
}

} // namespace

namespace {

std::u16string NestedXml(size_t depth) {
    std::u16string text;
    for (size_t i = 0; i < depth; ++i)
        text += u"<a>\n";
    for (size_t i = 0; i < depth; ++i)
        text += u"</a>";
    return text;
}

// The path of open elements is a stack, and the depth is capped with the parser's error.
TEST(XMLParser, NestingIsCapped) {
    const size_t max = XMLParser::kMaxDepth;
    struct Case {
        std::u16string text;
        size_t elements;
        std::string error;
    } cases[] = {
        {NestedXml(max), 2 * max, ""},
        {NestedXml(max + 1), max, "Elements Nested Too Deep"},
        {NestedXml(80000), max, "Elements Nested Too Deep"},
        {u"<a><bb><c></bb>", 3, "End 'bb' Doesn't Match Start 'c'"},
    };
    for (const Case& c : cases) {
        XMLParser parser;
        parser.SetStringSourceW(c.text);
        std::string error;
        EXPECT_EQ(Elements(parser, &error).size(), c.elements) << c.text.size();
        EXPECT_EQ(error, c.error) << c.text.size();
        if (!c.error.empty() && c.elements == max) {
            EXPECT_EQ(parser.GetCurrentLineNum(), int(max) + 1);
        }
    }
}

} // namespace
