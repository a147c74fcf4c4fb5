#include <gtest/gtest.h>

#include <cwctype>
#include <memory>

#include "framework/resources/DescParser.h"
#include "tests/framework/resources/ResourceTestUtil.h"

namespace Sorvan {
namespace {

using Testing::TempFolder;

std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s += c < 0x80 ? char(c) : '#';
    return s;
}

// Records each command as text; "Define name value" fills the defines the way
// the font reader does, "Fail" fails the command.
class RecordingParser : public DescParser {
public:
    std::vector<std::string> commands;
    std::vector<int> lines;

    bool HandleCommand(const ListDataElement& params) override {
        commands.push_back(Narrow(DataElementToString(&params)));
        lines.push_back(mCurrentLineNum);
        auto* name = static_cast<const SingleDataElement*>(params.mElementVector[0]);
        if (name->mString == L"Fail") return Error(L"failed here");
        if (name->mString == L"Define" && params.mElementVector.size() == 3) {
            auto* key = static_cast<const SingleDataElement*>(params.mElementVector[1]);
            const DataElement* value = params.mElementVector[2];
            std::wstring upper;
            for (wchar_t c : key->mString)
                upper += wchar_t(towupper(c));
            DataElement* stored = nullptr;
            if (value->mIsList) {
                auto* list = new ListDataElement;
                if (!DereferenceList(static_cast<const ListDataElement*>(value), list)) {
                    delete list;
                    return false;
                }
                stored = list;
            } else if (DataElement* other =
                           GetDefine(static_cast<const SingleDataElement*>(value)->mString)) {
                stored = other->Duplicate();
            } else {
                stored = value->Duplicate();
            }
            delete mDefineMap[upper];
            mDefineMap[upper] = stored;
        }
        return true;
    }
};

struct LoadResult {
    bool ok;
    std::vector<std::string> commands;
    std::string error;
};

LoadResult Load(const std::string& text, int cmdSep = DescParser::CMDSEP_SEMICOLON) {
    TempFolder dir;
    RecordingParser p;
    p.mCmdSep = cmdSep;
    bool ok = p.LoadDescriptor(dir.Write("d.txt", text));
    EXPECT_EQ(p.GetCurrentLineNum(), 0);
    return {ok, p.commands, Narrow(p.GetErrorText())};
}

TEST(DescParser, SplitsCommands) {
    using V = std::vector<std::string>;
    struct Case {
        std::string text;
        int sep;
        bool ok;
        V commands;
        std::string error;
    } cases[] = {
        {"A 1; B \"x;y\"", 1, true, {"(A, 1)", "(B, \"x;y\")"}, ""},
        {"A 1 # 2", 1, true, {"(A, 1, #, 2)"}, ""},
        {"A 1;\n# note; B\nC", 1, true, {"(A, 1)", "(C)"}, ""},
        {"  # comment\nA", 1, true, {"(A)"}, ""},
        {"Layer = (1, 2, (3))", 1, true, {"(Layer=(1, 2, (3)))"}, ""},
        {"Fn(1)", 1, false, {}, "Unexpected List Start"},
        {"Fn (1)", 1, true, {"(Fn, (1))"}, ""},
        {"  , \t ,", 1, true, {}, ""},
        {"A)", 1, false, {}, "Unexpected List End"},
        {"A (1", 1, false, {}, "Unterminated List"},
        {"A 'x", 1, false, {}, "Unterminated Single Quotes"},
        {"A \"x", 1, false, {}, "Unterminated Double Quotes"},
        {"(1) A", 1, false, {}, "Missing Command"},
        {"A 'it''s' \"a\\\"b\" 'a;b'", 1, true, {"(A, 'it''s', \"a\\\"b\", 'a;b')"}, ""},
        {"A x\\y", 1, true, {"(A, x\\y)"}, ""},
        {"A 1\r\nB 2", 1, true, {"(A, 1, B, 2)"}, ""},
        // The line rule: indented lines continue a command.
        {"A 1\n  2\nB 3\n\n  4\nC", 2, true, {"(A, 1, 2)", "(B, 3, 4)", "(C)"}, ""},
        {"A 1; B 2\nC", 2, true, {"(A, 1;, B, 2)", "(C)"}, ""},
        // A comment at column 0 also ends the command before it.
        {"A 1\n# c\n  2\nB", 2, true, {"(A, 1)", "(2)", "(B)"}, ""},
        {"A 1\nFail x\nB", 1, true, {"(A, 1, Fail, x, B)"}, ""},
        {"A;Fail;B", 1, false, {"(A)", "(Fail)"}, "failed here"},
    };
    for (const Case& c : cases) {
        LoadResult r = Load(c.text, c.sep);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.commands, c.commands) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

TEST(DescParser, MissingFile) {
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptor("/nonexistent/desc.txt"));
    EXPECT_EQ(p.GetErrorText(), L"Unable to open file: /nonexistent/desc.txt");
}

TEST(DescParser, InvalidCharacterStopsTheLoad) {
    TempFolder dir;
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptor(dir.Write("d.txt", "\xEF\xBB\xBF"
                                                     "A;\xC0\x80;B")));
    EXPECT_EQ(p.commands, std::vector<std::string>{"(A)"});
    EXPECT_EQ(p.GetErrorText(), L"Invalid Character");
}

TEST(DescParser, CommandLines) {
    TempFolder dir;
    RecordingParser p;
    ASSERT_TRUE(p.LoadDescriptor(dir.Write("d.txt", "\n\nA 1;\n# x\nB\n  2;C")));
    EXPECT_EQ(p.lines, (std::vector<int>{3, 5, 6}));
}

TEST(DescParser, Unquote) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"'a\\'b'", L"a'b"},
        {L"'it''s'", L"it's"},
        {L"'x\\ty'", L"x\ty"},
        {L"\"a\\nb\"", L"a\nb"},
        {L"'a'b'", L"ab"},
        {L"plain", L"plain"},
        {L"'", L""},
        {L"''", L""},
        {L"\"q\"", L"q"},
        {L"'\"'", L"\""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescParser::Unquote(c.in), c.out) << Narrow(c.in);
}

TEST(DescParser, IsImmediate) {
    for (const wchar_t* t : {L"1", L"-x", L"+2", L"'s'", L"\"s\""})
        EXPECT_TRUE(DescParser::IsImmediate(t));
    for (const wchar_t* t : {L"", L"abc", L"_1", L"(1)"})
        EXPECT_FALSE(DescParser::IsImmediate(t));
}

TEST(DescParser, DefinesAndConversions) {
    TempFolder dir;
    RecordingParser p;
    ASSERT_TRUE(p.LoadDescriptor(dir.Write("d.txt", "Define Size 0x1F;\n"
                                                    "Define Name 'Big Font';\n"
                                                    "Define Nums (1, 2, -3);\n"
                                                    "Define Strs (Name, 'b', 4.5);\n"
                                                    "Define Alias size;\n"
                                                    "Define Nested (1, (2));\n")))
        << Narrow(p.GetErrorText());

    std::vector<std::unique_ptr<SingleDataElement>> keep;
    auto single = [&](const wchar_t* t) {
        keep.push_back(std::make_unique<SingleDataElement>(t));
        return keep.back().get();
    };
    int n = -1;
    EXPECT_TRUE(p.DataToInt(single(L"0x1F"), &n));
    EXPECT_EQ(n, 31);
    EXPECT_FALSE(p.DataToInt(single(L"12a"), &n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(p.DataToInt(single(L"size"), &n));
    EXPECT_EQ(n, 31);
    EXPECT_TRUE(p.DataToInt(single(L"ALIAS"), &n));
    EXPECT_EQ(n, 31);

    std::wstring s;
    EXPECT_TRUE(p.DataToString(single(L"name"), &s));
    EXPECT_EQ(s, L"Big Font");
    EXPECT_TRUE(p.DataToString(single(L"'q\\'s'"), &s));
    EXPECT_EQ(s, L"q's");
    EXPECT_FALSE(p.DataToString(single(L"Nums"), &s)); // a list
    SingleDataElement withValue(L"a");
    withValue.mValue = new SingleDataElement(L"1");
    EXPECT_FALSE(p.DataToString(&withValue, &s));

    std::vector<int> ints;
    EXPECT_TRUE(p.DataToIntVector(single(L"nums"), &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 2, -3}));
    std::vector<std::wstring> strs;
    EXPECT_TRUE(p.DataToStringVector(single(L"Strs"), &strs));
    // A single define keeps its token as written, quotes and all.
    EXPECT_EQ(strs, (std::vector<std::wstring>{L"'Big Font'", L"b", L"4.5"}));
    std::vector<double> doubles;
    EXPECT_FALSE(p.DataToDoubleVector(single(L"Strs"), &doubles));
    EXPECT_FALSE(p.DataToStringVector(single(L"nested"), &strs));
    EXPECT_TRUE(strs.empty());

    ListDataElement list;
    ASSERT_TRUE(p.ParseToList(L"(size, 2.5, 'x')", &list, false, nullptr));
    ASSERT_EQ(list.mElementVector.size(), 1u);
    // "'x'" unquotes to x, which is no number.
    EXPECT_FALSE(p.DataToDoubleVector(list.mElementVector[0], &doubles));
    ListDataElement numbers;
    ASSERT_TRUE(p.ParseToList(L"(31, 2.5, -0.25)", &numbers, false, nullptr));
    EXPECT_TRUE(p.DataToDoubleVector(numbers.mElementVector[0], &doubles));
    EXPECT_EQ(doubles, (std::vector<double>{31, 2.5, -0.25}));

    ListDataElement out;
    EXPECT_TRUE(p.DataToList(single(L"Nums"), &out));
    EXPECT_EQ(Narrow(DescParser::DataElementToString(&out)), "(1, 2, -3)");
    EXPECT_FALSE(p.DataToList(single(L"Size"), &out));
    EXPECT_FALSE(p.DataToList(single(L"unknown"), &out));
    EXPECT_TRUE(p.GetErrorText().empty());

    EXPECT_FALSE(p.DataToStringVector(single(L"nothing"), &strs));
    EXPECT_EQ(p.GetErrorText(), L"Unable to Dereference \"nothing\"");
    // Only the first error is kept.
    p.Error(L"second");
    EXPECT_EQ(p.GetErrorText(), L"Unable to Dereference \"nothing\"");
}

TEST(DescParser, DereferenceDropsValuesAndEmptyTokens) {
    RecordingParser p;
    ListDataElement src, out;
    ASSERT_TRUE(p.ParseToList(L"1 'a b' \"c\" x=2 (3 '4')", &src, false, nullptr));
    p.mDefineMap[L"X"] = new SingleDataElement(L"9");
    ASSERT_TRUE(p.DereferenceList(&src, &out));
    EXPECT_EQ(Narrow(DescParser::DataElementToString(&out)), "(1, a b, c, 9, (3, 4))");
    ListDataElement copy(out);
    ListDataElement assigned;
    assigned = copy;
    EXPECT_EQ(DescParser::DataElementToString(&assigned), DescParser::DataElementToString(&out));
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

std::string Nested(int depth) {
    return "A " + std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')');
}

// Nesting is capped: a 25 KB descriptor of nested lists once overflowed the stack.
TEST(DescParser, ListNestingIsCapped) {
    const int max = DescParser::kMaxListDepth;
    struct Case {
        std::string text;
        bool ok;
        size_t commands;
    } cases[] = {
        {Nested(max), true, 1},
        {Nested(max + 1), false, 0},
        {Nested(12500), false, 0},
        {"B;\n" + Nested(200000), false, 1},
    };
    for (const Case& c : cases) {
        LoadResult r = Load(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text.size();
        EXPECT_EQ(r.commands.size(), c.commands) << c.text.size();
        EXPECT_EQ(r.error, c.ok ? "" : "List Nesting Too Deep") << c.text.size();
    }
}

// Defines placed in defines add a level each; the expansion stops at the same cap.
TEST(DescParser, DefinesCannotNestPastTheCap) {
    std::string text = "Define D0 (1);\n";
    for (int i = 1; i < 2 * DescParser::kMaxListDepth; ++i)
        text += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + ");\n";
    LoadResult r = Load(text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "List Nesting Too Deep");
    EXPECT_EQ(r.commands.size(), size_t(DescParser::kMaxListDepth) + 1); // the last one failed

    // A deep define placed inside a list one level down is refused too.
    std::string deep = "Define Deep " + Nested(DescParser::kMaxListDepth).substr(2) + ";\n";
    EXPECT_TRUE(Load(deep + "Define Flat Deep;\n").ok);
    LoadResult inList = Load(deep + "Define Wrapped (Deep);\n");
    EXPECT_FALSE(inList.ok);
    EXPECT_EQ(inList.error, "List Nesting Too Deep");
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

// Defines placed eight times in the next define multiply: ten lines would ask for a billion
// elements. The expansion stops with an error instead.
TEST(DescParser, DefinesCannotMultiplyWithoutEnd) {
    std::string text = "Define D0 (1 2 3 4 5 6 7 8);\n";
    for (int i = 1; i < 12; ++i) {
        std::string d = "D" + std::to_string(i - 1);
        text += "Define D" + std::to_string(i) + " (" + d + " " + d + " " + d + " " + d + " " + d + " " + d +
                " " + d + " " + d + ");\n";
    }
    LoadResult r = Load(text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "List Too Long");
    EXPECT_LT(r.commands.size(), 12u);
}

} // namespace
} // namespace Sorvan
