#include <gtest/gtest.h>

#include <algorithm>

#include "framework/resources/XMLParser.h"
#include "tests/framework/resources/ResourceTestUtil.h"
#include "tools/pak/PakWriter.h"

namespace Sorvan {
namespace {

using Testing::TempFolder;

std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s += c < 0x80 ? char(c) : '#';
    return s;
}

// One line per element: S start, E end, T text, I instruction, with the
// section in brackets and attributes in their order; then END or the error.
std::string Trace(XMLParser& p) {
    std::string out;
    XMLElement e;
    int guard = 100;
    while (guard-- > 0 && p.NextElement(&e)) {
        const char* kind = e.mType == XMLElement::XML_START_TAG     ? "S"
                           : e.mType == XMLElement::XML_END_TAG     ? "E"
                           : e.mType == XMLElement::XML_TEXT        ? "T"
                           : e.mType == XMLElement::XML_INSTRUCTION ? "I"
                                                                    : "?";
        out += std::string(kind) + "[" + Narrow(e.mSection) + "]" + Narrow(e.mValue);
        for (const std::wstring& name : e.mAttributeOrder)
            out += " " + Narrow(name) + "=" + Narrow(e.mAttributes[name]);
        if (e.mType == XMLElement::XML_INSTRUCTION) out += "{" + Narrow(e.mText) + "}";
        out += "|";
    }
    if (p.HasFailed())
        out += "ERR" + std::to_string(p.GetCurrentLineNum()) + ":" + Narrow(p.GetErrorText());
    else
        out += "END";
    return out;
}

std::string TraceString(const std::wstring& text) {
    XMLParser p;
    p.SetStringSource(text);
    return Trace(p);
}

TEST(XMLParser, Documents) {
    struct Case {
        const wchar_t* text;
        const char* trace;
    } cases[] = {
        {L"<a x=\"1\" y=2>hi  there</a>", "S[]a x=1 y=2|T[a]hi there|E[a]a|END"},
        {L"<a/>", "S[]a|E[a]a|END"},
        {L"<a />", "S[]a|E[a]a|END"},
        {L"<a x=\"1\"/>", "S[]a x=1|E[a]a|END"},
        {L"<a x=\"1\" />", "S[]a x=1|E[a]a|END"},
        {L"<a href=x/>", "S[]a href=x|E[a]a|END"},
        {L"<a><b>t</b></a>", "S[]a|S[a]b|T[a/b]t|E[a/b]b|E[a]a|END"},
        {L"<a></b>", "S[]a|ERR1:End 'b' Doesn't Match Start 'a'"},
        {L"</a>", "ERR1:Unexpected End"},
        {L"<!-- note --><a/>", "S[]a|E[a]a|END"},
        {L"<!-- a -- b --><x>", "S[]x|END"},
        {L"<!--note-->", "S[]!--note--|END"},
        {L"<?xml version=\"1.0\"?>", "I[]xml{ version=\"1.0\"}|END"},
        {L"<?xml?>", "I[]xml{}|END"},
        {L"<a>a > b</a>", "S[]a|ERR1:Unexpected '>'"},
        {L"<a>\"a > b\"</a>", "S[]a|T[a]\"a > b\"|E[a]a|END"},
        {L"<a>x &amp; y</a>", "S[]a|T[a]x & y|E[a]a|END"},
        {L"<a", "ERR1:Unexpected End of File"},
        {L"  \n\t ", "END"},
        {L"", "END"},
        {L"<a\tb=\"1\">", "S[]a b=1|END"},
        {L"<a>\x01</a>", "S[]a|ERR1:Illegal Character"},
        {L"<a \x01>", "ERR1:Illegal Character"},
        {L"<a><b</a>", "S[]a|ERR1:Unexpected '<'"},
        {L">", "ERR1:Unexpected '>'"},
        {L"<a>\n\n</b>", "S[]a|ERR3:End 'b' Doesn't Match Start 'a'"},
        {L"<a>\n<b>\n", "S[]a|S[a]b|END"},
        {L"<a>text", "S[]a|ERR1:Unexpected End of File"},
        {L"<a x=\"&lt;&gt;\" y='q'>", "S[]a x=<> y='q'|END"},
        {L"<a x=\"a b\">", "S[]a x=a b|END"},
        {L"<a x=\"1\" x=\"2\">", "S[]a x=2|END"},
        {L"<a x>", "S[]a x=|END"},
        {L"<a x=\"\" y=\"2\">", "S[]a x= y=2|END"},
        {L"<a x=\"u=v\">", "S[]a x=u=v|END"},
        {L"< a>", "S[]a|END"},
        {L"<a>  lead and trail  </a>", "S[]a|T[a]lead and trail|E[a]a|END"},
        {L"<a>\"  kept  \"</a>", "S[]a|T[a]\"  kept  \"|E[a]a|END"},
        {L"<a>&#65;&#x42;&bogus;&</a>", "S[]a|T[a]AB&&|E[a]a|END"},
        {L"<!-- unterminated", "ERR1:Unexpected End of File"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraceString(c.text), c.trace) << Narrow(c.text);
}

TEST(XMLParser, RawValuesKeepEntities) {
    XMLParser p;
    p.SetStringSource(L"<a k=\"x &amp; y\">x &amp; y</a>");
    XMLElement e;
    ASSERT_TRUE(p.NextElement(&e));
    EXPECT_EQ(e.mAttributes[L"k"], L"x & y");
    EXPECT_EQ(e.mAttributesRaw[L"k"], L"x &amp; y");
    ASSERT_EQ(e.mAttributeOrderRaw.size(), 1u);
    ASSERT_NE(e.GetAttribute(L"k"), nullptr);
    EXPECT_EQ(e.GetAttribute(L"none"), nullptr);
    ASSERT_TRUE(p.NextElement(&e));
    EXPECT_EQ(e.mValue, L"x & y");
    EXPECT_EQ(e.mValueRaw, L"x &amp; y");
}

TEST(XMLParser, FirstErrorIsKept) {
    XMLParser p;
    p.SetStringSource(L"<a>\n</b>\n\n<c>");
    XMLElement e;
    EXPECT_TRUE(p.NextElement(&e));
    EXPECT_FALSE(p.NextElement(&e));
    EXPECT_TRUE(p.HasFailed());
    // Calling again after a failure changes neither the error nor its line.
    EXPECT_FALSE(p.NextElement(&e));
    EXPECT_FALSE(p.NextElement(&e));
    EXPECT_EQ(p.GetCurrentLineNum(), 2);
    EXPECT_EQ(p.GetErrorText(), L"End 'b' Doesn't Match Start 'a'");
}

TEST(XMLParser, FilesCarryNameAndLine) {
    TempFolder dir;
    std::string path = dir.Write("doc.xml", "\xEF\xBB\xBF<a>\r\n  <b>caf\xC3\xA9</b>\r\n</c>");
    XMLParser p;
    ASSERT_TRUE(p.OpenFile(path));
    EXPECT_EQ(p.GetFileName(), path);
    EXPECT_EQ(p.GetCurrentLineNum(), 1);
    std::string trace = Trace(p);
    EXPECT_EQ(trace, "S[]a|S[a]b|T[a/b]caf#|E[a/b]b|ERR3:End 'c' Doesn't Match Start 'a'");

    XMLParser missing;
    ASSERT_TRUE(missing.OpenFile(path));
    EXPECT_FALSE(missing.OpenFile(dir / "none.xml"));
    EXPECT_EQ(missing.GetFileName(), path);
    EXPECT_TRUE(missing.HasFailed());
    EXPECT_EQ(missing.GetCurrentLineNum(), 0);
    std::string none = dir / "none.xml";
    EXPECT_EQ(missing.GetErrorText(), L"Unable to open file " + std::wstring(none.begin(), none.end()));

    // A UTF-16 file reads to the same elements.
    std::wstring text = L"<a>\n  <b>caf\u00E9</b>\n</c>";
    std::string le = "\xFF\xFE";
    for (wchar_t c : text) {
        le += char(c & 0xFF);
        le += char(c >> 8);
    }
    XMLParser q;
    ASSERT_TRUE(q.OpenFile(dir.Write("doc16.xml", le)));
    EXPECT_EQ(Trace(q), "S[]a|S[a]b|T[a/b]caf#|E[a/b]b|ERR3:End 'c' Doesn't Match Start 'a'");

    // A bad UTF-8 sequence is an illegal character on its line.
    XMLParser r;
    ASSERT_TRUE(r.OpenFile(dir.Write("bad.xml", "\xEF\xBB\xBF<a>\n\n\xC0\x80</a>")));
    EXPECT_EQ(Trace(r), "S[]a|ERR3:Illegal Character");
}

TEST(XMLParser, FilesFromAnArchive) {
    TempFolder dir;
    std::wstring text = L"<a>\r\n  <b k=\"v\">caf\u00E9</b>\r\n</a>";
    std::string le = "\xFF\xFE";
    for (wchar_t c : text) {
        le += char(c & 0xFF);
        le += char(c >> 8);
    }
    PakWriter w;
    w.Add("PROPERTIES\\DOC16.XML", le);
    w.Add("PROPERTIES\\DOC8.XML", "\xEF\xBB\xBF<a>\r\n  <b k=\"v\">caf\xC3\xA9</b>\r\n</a>");
    ASSERT_TRUE(w.WriteTo(dir / "main.pak"));
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(dir / "main.pak"));
    for (const char* name : {"properties\\doc16.xml", "Properties/Doc8.xml"}) {
        XMLParser p;
        ASSERT_TRUE(p.OpenFile(name)) << name;
        EXPECT_EQ(Trace(p), "S[]a|S[a]b k=v|T[a/b]caf#|E[a/b]b|E[a]a|END") << name;
        EXPECT_EQ(p.GetCurrentLineNum(), 3) << name;
    }
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

std::wstring NestedXml(size_t depth, const wchar_t* name = L"a") {
    std::wstring text;
    for (size_t i = 0; i < depth; ++i)
        text += std::wstring(L"<") + name + L">\n";
    for (size_t i = 0; i < depth; ++i)
        text += std::wstring(L"</") + name + L">";
    return text;
}

// The path of open elements is a stack: deep documents cost in proportion to their size, and the
// depth is capped with the parser's error and the line it happened on.
TEST(XMLParser, NestingIsCappedWithALineNumber) {
    const size_t max = XMLParser::kMaxDepth;
    struct Case {
        std::wstring text;
        std::string tail;
    } cases[] = {
        {NestedXml(max), "END"},
        {NestedXml(max + 1), "ERR" + std::to_string(max + 1) + ":Elements Nested Too Deep"},
        {NestedXml(80000), "ERR" + std::to_string(max + 1) + ":Elements Nested Too Deep"},
        {L"<a><bb><c></bb>", "ERR1:End 'bb' Doesn't Match Start 'c'"},
        {L"<a><b/></a></a>", "ERR1:Unexpected End"},
        // An end tag is matched against the path's last component, behind its last "/": a name written
        // with a "/" in it opens two components.
        {L"<x/y></y></x>", "END"},
        {L"<x/y></x/y>", "ERR1:End 'x/y' Doesn't Match Start 'y'"},
    };
    for (const Case& c : cases) {
        XMLParser p;
        p.SetStringSource(c.text);
        XMLElement e;
        size_t deepest = 0;
        while (p.NextElement(&e))
            deepest = std::max(deepest, e.mSection.size());
        std::string tail =
            p.HasFailed() ? "ERR" + std::to_string(p.GetCurrentLineNum()) + ":" + Narrow(p.GetErrorText())
                          : "END";
        EXPECT_EQ(tail, c.tail) << c.text.size();
        EXPECT_LE(deepest, 2 * max) << c.text.size();
    }
    EXPECT_EQ(TraceString(L"<a><bb><c/></bb></a>"), "S[]a|S[a]bb|S[a/bb]c|E[a/bb/c]c|E[a/bb]bb|E[a]a|END");
    EXPECT_EQ(TraceString(L"<x/y></y></x>"), "S[]x/y|E[x/y]y|E[x]x|END");
}

} // namespace
} // namespace Sorvan
