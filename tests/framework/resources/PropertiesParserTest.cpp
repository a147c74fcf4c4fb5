#include <gtest/gtest.h>

#include <map>

#include "framework/resources/Buffer.h"
#include "framework/resources/PropertiesParser.h"

namespace Sorvan {
namespace {

struct RecordingTarget : PropertiesTarget {
    std::map<std::string, std::wstring> strings;
    std::map<std::string, bool> booleans;
    std::map<std::string, int> integers;
    std::map<std::string, double> doubles;
    std::map<std::string, std::vector<std::string>> lists;

    void SetString(const std::string& id, const std::wstring& v) override { strings[id] = v; }
    void SetBoolean(const std::string& id, bool v) override { booleans[id] = v; }
    void SetInteger(const std::string& id, int v) override { integers[id] = v; }
    void SetDouble(const std::string& id, double v) override { doubles[id] = v; }
    void InsertStringVector(const std::string& id, const std::vector<std::string>& v) override {
        lists.insert({id, v});
    }
};

bool Parse(RecordingTarget& target, const std::string& text, std::wstring* error = nullptr) {
    Buffer buffer;
    buffer.SetData(text.data(), int(text.size()));
    PropertiesParser parser(&target);
    bool ok = parser.ParsePropertiesBuffer(buffer);
    if (error) *error = parser.GetErrorText();
    EXPECT_EQ(ok, parser.GetErrorText().empty());
    return ok;
}

TEST(PropertiesParser, FillsEveryKindOfValue) {
    RecordingTarget t;
    std::wstring error;
    ASSERT_TRUE(Parse(t,
                      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
                      "<Properties>\n"
                      "  <String id=\"Title\">  Gem   caf\xC3\xA9 &amp; co </String>\n"
                      "  <String id=\"Empty\"></String>\n"
                      "  <String>no id</String>\n"
                      "  <Boolean id=\"Sound\">yes</Boolean>\n"
                      "  <Boolean id=\"Music\">Off</Boolean>\n"
                      "  <Integer id=\"n\">0x10</Integer>\n"
                      "  <Integer id=\"neg\">-42</Integer>\n"
                      "  <Double id=\"d\">-2.5</Double>\n"
                      "  <StringArray id=\"a\"><String>x</String><String>y z</String></StringArray>\n"
                      "  <StringArray id=\"a\"><String>later</String></StringArray>\n"
                      "  <String id=\"Title2\">first<!-- note -->second</String>\n"
                      "  <Integer id=\"n\">7</Integer>\n"
                      "</Properties>\n"
                      "<Properties><String id=\"more\">m</String></Properties>",
                      &error))
        << std::string(error.begin(), error.end());
    EXPECT_EQ(t.strings["Title"], L"Gem caf\u00E9 & co");
    EXPECT_EQ(t.strings["Empty"], L"");
    EXPECT_EQ(t.strings[""], L"no id");
    EXPECT_EQ(t.strings["Title2"], L"second");
    EXPECT_EQ(t.strings["more"], L"m");
    EXPECT_EQ(t.booleans, (std::map<std::string, bool>{{"Sound", true}, {"Music", false}}));
    EXPECT_EQ(t.integers, (std::map<std::string, int>{{"n", 7}, {"neg", -42}}));
    EXPECT_EQ(t.doubles["d"], -2.5);
    EXPECT_EQ(t.lists["a"], (std::vector<std::string>{"x", "y z"}));
}

TEST(PropertiesParser, Errors) {
    struct Case {
        const char* text;
        const wchar_t* error;
    } cases[] = {
        {"<Properties>\n<Boolean id=\"b\">maybe</Boolean>", L"Invalid Boolean Value: 'MAYBE' on Line 2"},
        {"<Properties><Double id=\"d\">1e3</Double>", L"Invalid Double Value: '1e3' on Line 1"},
        {"<Properties><Integer id=\"i\">12a</Integer>", L"Invalid Integer Value: '12a' on Line 1"},
        {"<Properties></Properties>\n<Config/>", L"Invalid Section 'Config' on Line 2"},
        {"<Properties><Float id=\"f\">1</Float>", L"Invalid Section 'Float' on Line 1"},
        {"stray", L"Unexpected End of File on Line 1"},
        {"stray<Properties/>", L"Element Not Expected 'stray' on Line 1"},
        {"<Properties>text<String/></Properties>", L"Element Not Expected 'text' on Line 1"},
        {"<Properties><String id=\"s\"><b/></String>", L"Unexpected Section: 'b' on Line 1"},
        {"<Properties><StringArray id=\"a\"><Item/></StringArray>", L"Invalid Section 'Item' on Line 1"},
        {"<Properties><StringArray id=\"a\">t</StringArray>", L"Element Not Expected 't' on Line 1"},
        {"<Properties>\n<String id=\"s\">x</Strin>", L"End 'Strin' Doesn't Match Start 'String' on Line 2"},
        // A document cut off inside an element is an error, not a success.
        {"<Properties>\n<String id=\"s\">x</String>\n", L"Unexpected End of File on Line 3"},
    };
    for (const Case& c : cases) {
        RecordingTarget t;
        std::wstring error;
        EXPECT_FALSE(Parse(t, c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(PropertiesParser, ValuesBeforeAnErrorStay) {
    RecordingTarget t;
    EXPECT_FALSE(Parse(t, "<Properties><Integer id=\"a\">1</Integer><Integer id=\"b\">x</Integer>"
                          "<Integer id=\"c\">3</Integer></Properties>"));
    EXPECT_EQ(t.integers, (std::map<std::string, int>{{"a", 1}}));
}

TEST(PropertiesParser, EmptyBufferSucceeds) {
    RecordingTarget t;
    EXPECT_TRUE(Parse(t, ""));
    EXPECT_TRUE(Parse(t, "\xEF\xBB\xBF"));
    EXPECT_TRUE(t.strings.empty());
}

} // namespace
} // namespace Sorvan
