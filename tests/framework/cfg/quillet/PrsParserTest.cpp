#include "framework/cfg/quillet/CPrsParser.h"
#include "framework/cfg/quillet/PrsParser.h"

#include "tests/framework/cfg/quillet/QuilletTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace Quillet;

namespace {

enum { kIdent = 1, kNumber = 2 };

struct ParserHolder {
    IPrsParser* parser = CreateParser();
    ~ParserHolder() { parser->Release(); }
    IPrsParser* operator->() { return parser; }
    CPrsParser* impl() { return static_cast<CPrsParser*>(parser); }
};

void AddBlanksIdentsNumbers(IPrsParser* p) {
    ILexLexer* lx = p->GetTerminalLexer();
    lx->SetPriority(0);
    lx->RegisterToken(0, ".");
    lx->SetPriority(1);
    lx->RegisterToken(0, lx->GetStandardRegex(1));
    lx->RegisterToken(kIdent, lx->GetStandardRegex(4));
    lx->RegisterToken(kNumber, lx->GetStandardRegex(5));
    p->RegisterTerminal("ID", kIdent, 100);
    p->RegisterTerminal("NUM", kNumber, 101);
}

// Writes a tree as type(children...) with leaves as type:"text"; null children as -.
std::string Dump(IPrsNode* node) {
    if (node == nullptr) return "-";
    std::ostringstream os;
    os << node->GetType();
    if (LexToken* t = node->GetToken()) os << ":\"" << std::string(t->text, size_t(t->length)) << "\"";
    if (node->GetChildCount() > 0) {
        os << "(";
        for (int i = 0; i < node->GetChildCount(); ++i)
            os << (i ? "," : "") << Dump(node->GetChild(unsigned(i)));
        os << ")";
    }
    return os.str();
}

std::string ParseDump(IPrsParser* p, const char* text) {
    IPrsNode* root = p->Parse(text, 4);
    if (root == nullptr) {
        int line = 0, column = 0;
        const char* error = p->GetError(&line, &column);
        return "error " + std::to_string(line) + ":" + std::to_string(column) + " " + error;
    }
    std::string out = Dump(root);
    root->Release();
    return out;
}

// Statements with a dangling else, lists, blocks and sums.
void BuildStatements(IPrsParser* p) {
    AddBlanksIdentsNumbers(p);
    p->RegisterNonTerminal("start", "list", 0);
    p->RegisterNonTerminal("list", "stmt", 0);
    p->RegisterNonTerminal("list", "list:1 stmt:2", 7);
    p->RegisterNonTerminal("stmt", "\"if\" '(' sum:1 ')' stmt:2", 11);
    p->RegisterNonTerminal("stmt", "\"if\" '(' sum:1 ')' stmt:2 \"else\" stmt:3", 11);
    p->RegisterNonTerminal("stmt", "sum:1 ';'", 9);
    p->RegisterNonTerminal("stmt", "'{' list:1 '}'", 10);
    p->RegisterNonTerminal("stmt", "'{':0 '}'", 8);
    p->RegisterNonTerminal("stmt", "\"return\":0 ';'", 61);
    p->RegisterNonTerminal("sum", "atom", 0);
    p->RegisterNonTerminal("sum", "sum:1 '+' atom:2", 32);
    p->RegisterNonTerminal("sum", "sum:1 \"<<\" atom:2", 34);
    p->RegisterNonTerminal("sum", "sum:1 \"<=\" atom:2", 38);
    p->RegisterNonTerminal("atom", "ID", 0);
    p->RegisterNonTerminal("atom", "NUM", 0);
    p->RegisterNonTerminal("atom", "'(' sum:1 ')'", 0);
    p->Generate();
}

TEST(PrsParser, TreesFollowPositionsAndNodeTypes) {
    ParserHolder p;
    BuildStatements(p.parser);
    const std::pair<const char*, const char*> cases[] = {
        {"a;", "9(100:\"a\")"},
        {"a + 1 + b;", "9(32(32(100:\"a\",101:\"1\"),100:\"b\"))"},
        {"((a));", "9(100:\"a\")"},
        {"{ a; }", "10(9(100:\"a\"))"},
        {"{}", "8"},
        {"return;", "61"},
        {"a; b; c;", "7(7(9(100:\"a\"),9(100:\"b\")),9(100:\"c\"))"},
        {"a << b <= c;", "9(38(34(100:\"a\",100:\"b\"),100:\"c\"))"},
        // The else is shifted, so it belongs to the nearest if.
        {"if (a) if (b) x; else y;", "11(100:\"a\",11(100:\"b\",9(100:\"x\"),9(100:\"y\")))"},
        {"if (a) { if (b) x; } else y;", "11(100:\"a\",10(11(100:\"b\",9(100:\"x\"))),9(100:\"y\"))"},
    };
    for (const auto& [text, tree] : cases)
        EXPECT_EQ(ParseDump(p.parser, text), tree) << text;
}

TEST(PrsParser, LiteralTerminalsAreSharedAndNamedByTheirRegex) {
    ParserHolder p;
    BuildStatements(p.parser);
    const char* names[] = {"$\\{", "$\\}", "$\\(", "$\\)",  "$\\;",   "$\\+",
                           "$<<",  "$<=",  "$if",  "$else", "$return"};
    for (const char* name : names) {
        CPrsRule* rule = p.impl()->FindRule(name);
        ASSERT_NE(rule, nullptr) << name;
        EXPECT_EQ(rule->flags & (kRuleTerminal | kRuleLiteral), kRuleTerminal | kRuleLiteral) << name;
        EXPECT_EQ(rule->tag, rule->index | 0x40000000) << name;
        EXPECT_EQ(rule->leafType, 0) << name;
    }
    EXPECT_STREQ(p.impl()->FindRule("$<<")->literal, "\"<<\"");
    int parens = 0;
    for (int r = 0; r < p.impl()->RuleCount(); ++r)
        parens += std::string(p.impl()->Rule(r).name) == "$\\(";
    EXPECT_EQ(parens, 1);
    // Fixed rules come first; "!start" follows the grammar's own rules.
    EXPECT_STREQ(p.impl()->Rule(0).name, "NULL");
    EXPECT_STREQ(p.impl()->Rule(1).name, "!eoi");
    EXPECT_EQ(p.impl()->Rule(1).tag, kPrsEoiTag);
    EXPECT_NE(p.impl()->FindRule("!start"), nullptr);
}

TEST(PrsParser, KeywordsOutrankIdentifiersOnlyForTheExactWord) {
    ParserHolder p;
    BuildStatements(p.parser);
    EXPECT_EQ(ParseDump(p.parser, "iffy;"), "9(100:\"iffy\")");
    EXPECT_EQ(ParseDump(p.parser, "returned;"), "9(100:\"returned\")");
    EXPECT_EQ(ParseDump(p.parser, "if;"), "error 1:3 Found \";\"");
}

TEST(PrsParser, SyntaxErrorsNameTheTokenAndTheExpectedRules) {
    ParserHolder p;
    BuildStatements(p.parser);
    EXPECT_EQ(ParseDump(p.parser, "a;\n  b c;"), "error 2:5 Found \"c\"");
    EXPECT_EQ(ParseDump(p.parser, "a +"), "error 1:3 Found \"(eoi)\"");
    EXPECT_EQ(ParseDump(p.parser, "a"), "error 1:1 Found \"(eoi)\"");
    EXPECT_TRUE(p->SetRuleDisplayName("ID", "identifier"));
    EXPECT_TRUE(p->SetRuleDisplayName("NUM", "number"));
    EXPECT_TRUE(p->SetRuleDisplayName("$\\(", "'('"));
    EXPECT_FALSE(p->SetRuleDisplayName("nothing", "x"));
    EXPECT_FALSE(p->SetRuleDisplayName(nullptr, "x"));
    EXPECT_EQ(ParseDump(p.parser, "a + ;"), "error 1:5 Found \";\", expecting identifier, number, '('");
    EXPECT_TRUE(p->SetRuleDisplayName("NUM", nullptr));
    EXPECT_EQ(ParseDump(p.parser, "a + ;"), "error 1:5 Found \";\", expecting identifier, '('");
}

TEST(PrsParser, EmptyInputGivesNoTreeAndKeepsTheLastError) {
    ParserHolder p;
    BuildStatements(p.parser);
    int line = -1, column = -1;
    EXPECT_EQ(p->Parse("  \n ", 4), nullptr);
    EXPECT_STREQ(p->GetError(&line, &column), "");
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(ParseDump(p.parser, "a b"), "error 1:3 Found \"b\"");
    EXPECT_EQ(p->Parse("", 4), nullptr);
    EXPECT_STREQ(p->GetError(&line, &column), "Found \"b\"");
    // A successful parse does not clear it either.
    EXPECT_EQ(ParseDump(p.parser, "a;"), "9(100:\"a\")");
    EXPECT_STREQ(p->GetError(nullptr, nullptr), "Found \"b\"");
}

TEST(PrsParser, UnmatchedCharacterEndsTheInput) {
    ParserHolder p;
    AddBlanksIdentsNumbers(p.parser);
    p->RegisterNonTerminal("start", "ID:1 ID:2", 5);
    p->Generate();
    // The "." rule skips other characters; a byte no rule covers ends the scan.
    EXPECT_EQ(ParseDump(p.parser, "a # b"), "5(100:\"a\",100:\"b\")");
    EXPECT_EQ(ParseDump(p.parser, "a \xff b"), "error 1:1 Found \"(eoi)\"");
}

TEST(PrsParser, PositionGapsGiveNullChildrenAndKeptKeywordsBecomeLeaves) {
    ParserHolder p;
    AddBlanksIdentsNumbers(p.parser);
    p->RegisterNonTerminal("start", "ID:1 \"to\":4 ID:3", 5);
    p->Generate();
    IPrsNode* root = p->Parse("a to b", 4);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildCount(), 4);
    EXPECT_EQ(root->GetChild(1), nullptr);
    EXPECT_EQ(root->GetChild(4), nullptr);
    EXPECT_EQ(root->GetChild(100), nullptr);
    IPrsNode* keyword = root->GetChild(3);
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->GetType(), kPrsLiteralLeafType);
    EXPECT_EQ(std::string(keyword->GetToken()->text, 2), "to");
    EXPECT_EQ(keyword->GetParent(), root);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetToken(), nullptr);
    root->Release();
}

struct CountedAttr final : IPrsAttr {
    explicit CountedAttr(int& released) : mReleased(released) {}
    void Release() override {
        ++mReleased;
        delete this;
    }
    int& mReleased;
};

TEST(PrsParser, ReleaseFreesEveryAttributeAndTreesAreIndependent) {
    ParserHolder p;
    BuildStatements(p.parser);
    const char* text = "a + b; { c; }";
    IPrsNode* first = p->Parse(text, 4);
    IPrsNode* second = p->Parse(text, 4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Dump(first), Dump(second));
    int released = 0;
    std::function<void(IPrsNode*)> attach = [&](IPrsNode* n) {
        if (n == nullptr) return;
        n->SetAttr(new CountedAttr(released));
        for (int i = 0; i < n->GetChildCount(); ++i)
            attach(n->GetChild(unsigned(i)));
    };
    attach(first);
    first->Release();
    EXPECT_EQ(released, 8);
    second->Release();
    EXPECT_EQ(released, 8);
}

TEST(PrsParser, DeepNestingBecomesASyntaxError) {
    ParserHolder p;
    BuildStatements(p.parser);
    std::string deep = std::string(3000, '(') + "a" + std::string(3000, ')') + ";";
    IPrsNode* root = p->Parse(deep.c_str(), 4);
    EXPECT_EQ(root, nullptr);
    int line = 0, column = 0;
    EXPECT_STREQ(p->GetError(&line, &column), "Found \"(\", nesting too deep");
    EXPECT_EQ(line, 1);
    EXPECT_GT(column, 1000);
    std::string fine = std::string(300, '(') + "a" + std::string(300, ')') + ";";
    EXPECT_EQ(ParseDump(p.parser, fine.c_str()), "9(100:\"a\")");
}

TEST(PrsParser, LongListsBuildAndReleaseWithoutRecursion) {
    ParserHolder p;
    BuildStatements(p.parser);
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "a+1;";
    IPrsNode* root = p->Parse(text.c_str(), 4);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(), 7);
    root->Release();
}

TEST(PrsParser, LongTokensAreCutInTheErrorText) {
    ParserHolder p;
    BuildStatements(p.parser);
    std::string name(5000, 'n');
    std::string text = "a " + name;
    EXPECT_EQ(p->Parse(text.c_str(), 4), nullptr);
    std::string error = p->GetError(nullptr, nullptr);
    EXPECT_EQ(error.size(), 1023u);
    EXPECT_EQ(error.substr(0, 9), "Found \"nn");
}

struct ScanError : XLibException {
    const char* GetText() const override { return "bad token here"; }
};
void RejectToken(ILexLexer*, LexToken*) {
    throw ScanError();
}

TEST(PrsParser, CallbackExceptionsBecomeTheErrorText) {
    ParserHolder p;
    AddBlanksIdentsNumbers(p.parser);
    p->GetTerminalLexer()->RegisterToken(9, "@");
    p->GetTerminalLexer()->SetTokenCallback(9, &RejectToken);
    p->RegisterNonTerminal("start", "ID", 0);
    p->Generate();
    EXPECT_EQ(ParseDump(p.parser, "\n  @"), "error 2:3 bad token here");
}

TEST(PrsParser, ProductionsWithoutMarkersPassTheirFirstItemThrough) {
    ParserHolder p;
    AddBlanksIdentsNumbers(p.parser);
    p->RegisterNonTerminal("start", "wrap", 0);
    p->RegisterNonTerminal("wrap", "ID NUM", 0);
    p->Generate();
    EXPECT_EQ(ParseDump(p.parser, "x 1"), "100:\"x\"");
    const CPrsRule* wrap = p.impl()->FindRule("wrap");
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->productions->positions[0], 1);
    EXPECT_EQ(wrap->productions->positions[1], 0);
}

TEST(PrsParser, GenerateRunsOnce) {
    ParserHolder p;
    BuildStatements(p.parser);
    EXPECT_FALSE(p->Generate());
    EXPECT_GT(p.impl()->StateCount(), 10);
}

TEST(PrsParser, GrammarErrorsAreFatal) {
    QuilletTest::ScopedThrowingClient client;
    auto expectFatal = [](const std::function<void(IPrsParser*)>& build, const std::string& message) {
        ParserHolder p;
        try {
            build(p.parser);
            ADD_FAILURE() << "no error for " << message;
        } catch (const QuilletTest::FatalError& e) {
            EXPECT_EQ(e.what(), message);
        }
    };
    expectFatal(
        [](IPrsParser* p) {
            p->RegisterTerminal("A", 5, 0);
            p->RegisterTerminal("B", 5, 0);
        },
        "CPrsParser::RegisterTerminal: Rule \"B\" has same tag as rule \"A\"");
    expectFatal(
        [](IPrsParser* p) {
            p->RegisterTerminal("A", 5, 0);
            p->RegisterTerminal("A", 6, 0);
        },
        "CPrsParser::RegisterTerminal: Rule \"A\" already exists; terminal tags cannot share rules (share "
        "tags "
        "instead)");
    expectFatal(
        [](IPrsParser* p) {
            p->RegisterTerminal("A", 5, 0);
            p->RegisterNonTerminal("A", "B", 0);
        },
        "CPrsParser::RegisterNonTerminal: Rule \"A\" is used by a terminal");
    expectFatal([](IPrsParser* p) { p->RegisterNonTerminal("x", ":1 y", 0); },
                "CPrsParser::RegisterNonTerminal: Rule \"x\" has a production with an invalid AST marker");
    expectFatal([](IPrsParser* p) { p->RegisterNonTerminal("x", "y: z", 0); },
                "CPrsParser::RegisterNonTerminal: Rule \"x\" has a production with an invalid AST marker");
    expectFatal([](IPrsParser* p) { p->RegisterNonTerminal("x", "  ", 0); },
                "CPrsParser::RegisterNonTerminal: Rule \"x\" has production with no valid items");
    expectFatal(
        [](IPrsParser* p) {
            p->RegisterNonTerminal("begin", "NULL", 0);
            p->Generate();
        },
        "CPrsParser::ResolveProductionItemRules: Unknown terminal/nonterminal \"start\"");
    expectFatal(
        [](IPrsParser* p) {
            p->RegisterNonTerminal("start", "missing", 0);
            p->Generate();
        },
        "CPrsParser::ResolveProductionItemRules: Unknown terminal/nonterminal \"missing\"");
}

TEST(PrsParser, NullArgumentsRegisterNothing) {
    ParserHolder p;
    int before = p.impl()->RuleCount();
    EXPECT_TRUE(p->RegisterTerminal(nullptr, 5, 0));
    EXPECT_TRUE(p->RegisterTerminal("T", 0, 0));
    EXPECT_TRUE(p->RegisterNonTerminal(nullptr, "x", 0));
    EXPECT_TRUE(p->RegisterNonTerminal("x", nullptr, 0));
    EXPECT_EQ(p.impl()->RuleCount(), before);
}

} // namespace
