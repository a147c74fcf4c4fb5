#include "framework/cfg/quillet/CLexLexer.h"
#include "framework/cfg/quillet/LexLexer.h"

#include "tests/framework/cfg/quillet/QuilletTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillet;

namespace {

struct LexerHolder {
    ILexLexer* lexer = CreateLexer();
    ~LexerHolder() { lexer->Release(); }
    ILexLexer* operator->() { return lexer; }
};

// Length of the token a lexer holding only this regex (tag 1) matches at the
// start of the input; 0 when nothing matches.
int MatchLength(const char* regex, const std::string& input, bool caseSensitive = true) {
    LexerHolder lx;
    lx->SetCaseSensitive(caseSensitive);
    EXPECT_TRUE(lx->RegisterToken(1, regex)) << regex << ": " << lx->GetErrorText();
    lx->Build();
    lx->SetInput(input.c_str(), 0, 0, 0);
    LexToken token;
    return lx->NextToken(&token, true) == 1 ? token.length : 0;
}

std::string RegisterError(const char* regex) {
    LexerHolder lx;
    if (lx->RegisterToken(1, regex)) return "ok";
    return lx->GetErrorText();
}

struct MatchCase {
    const char* regex;
    std::string input;
    int length;
};

TEST(LexRegex, Matches) {
    const MatchCase cases[] = {
        {"a\\nb", "a\nb", 3},
        {"a\\tb", "a\tb", 3},
        {"\\.", ".", 1},
        {"\\.", "x", 0},
        {"\\\\", "\\", 1},
        {"\\q", "q", 1},
        {"[^\\\\\"]+",
         "ab\xff"
         "c\"",
         4},
        {"[^\\\\\"]", "\\", 0},
        {"[^\\\\\"]", "\"", 0},
        {"[z-a]", "a", 0},
        {"[z-a]", "z", 0},
        {"[-a]+", "-a-b", 3},
        {".", "\xfe", 1},
        {".", "\xff", 0},
        {".", "\n", 0},
        {"[.]", "\xfe", 0},
        {"[.]", "\xfd", 1},
        {"[.]", "\n", 0},
        {"a*b", "aaab", 4},
        {"a*b", "b", 1},
        {"a+b", "b", 0},
        {"a+b", "aab", 3},
        {"ab?c", "ac", 2},
        {"ab?c", "abc", 3},
        {"(ab|cd)+", "abcdabx", 6},
        {"[a-c0-2]+", "ab2c0z", 5},
        {"[\\+\\-]x", "-x", 2},
        {"[\x80-\xff]+", "\x80\xc3\xa9z", 3},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(MatchLength(c.regex, c.input), c.length) << c.regex << " on " << c.input;
}

TEST(LexRegex, SyntaxErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\", "Regex Syntax Error: Literal '\\' without character"},
        {"[a(]", "Regex Syntax Error: Illegal character in group"},
        {"[a^]", "Regex Syntax Error: Illegal character in group"},
        {"[a-", "Regex Syntax Error: '-' found in group without valid ending character"},
        {"[a-]", "Regex Syntax Error: Non-literal symbol is not a valid group character"},
        {"[a-.]", "Regex Syntax Error: Non-literal symbol is not a valid group character"},
        {"(ab", "Regex Syntax Error: Expecting ')'"},
        {"[ab", "Regex Syntax Error: Expecting ']'"},
        {"*a", "Regex Syntax Error: Modifier '*' without expression"},
        {"a**", "Regex Syntax Error: Modifier '*' without expression"},
        {"+", "Regex Syntax Error: Modifier '+' without expression"},
        {"()?", "Regex Syntax Error: Modifier '?' without expression"},
        {"a|", "Regex Syntax Error: '|' without trailing term"},
        {"|a", "Regex Syntax Error: Nothing to register"},
        {"()", "Regex Syntax Error: Nothing to register"},
        {"^a", "Regex Syntax Error: Nothing to register"},
        {"", "Regex Syntax Error: Nothing to register"},
        {"a()b", "Regex Syntax Error: Regex parse incomplete"},
        {"a)", "Regex Syntax Error: Regex parse incomplete"},
        {"a]", "Regex Syntax Error: Regex parse incomplete"},
        {"[-a]", "ok"},
        {"[a\\-]", "ok"},
    };
    for (const auto& [regex, message] : cases)
        EXPECT_EQ(RegisterError(regex), message) << regex;
    LexerHolder lx;
    EXPECT_FALSE(lx->RegisterToken(1, nullptr));
    EXPECT_STREQ(lx->GetErrorText(), "Regex Syntax Error: NULL regex");
}

TEST(LexRegex, CaseInsensitiveFoldsRuleAndInputButNotClasses) {
    EXPECT_EQ(MatchLength("If", "if", false), 2);
    EXPECT_EQ(MatchLength("If", "IF", false), 2);
    EXPECT_EQ(MatchLength("If", "If", true), 2);
    EXPECT_EQ(MatchLength("If", "if", true), 0);
    EXPECT_EQ(MatchLength("abc", "ABC", false), 3);
    EXPECT_EQ(MatchLength("[A-Z]", "A", false), 0);
    EXPECT_EQ(MatchLength("[A-Z]", "a", false), 0);
}

TEST(LexRegex, FailedRuleLeavesItsNodesButRegistersNothing) {
    LexerHolder lx;
    auto* impl = static_cast<CLexLexer*>(lx.lexer);
    int before = impl->NodeCount();
    EXPECT_FALSE(lx->RegisterToken(1, "ab("));
    EXPECT_GT(impl->NodeCount(), before);
    EXPECT_TRUE(lx->RegisterToken(2, "x"));
    lx->Build();
    lx->SetInput("ab", 0, 0, 0);
    EXPECT_EQ(lx->NextToken(nullptr, true), 0);
}

TEST(LexLexer, StandardRegexes) {
    LexerHolder lx;
    EXPECT_EQ(lx->GetStandardRegex(0), nullptr);
    EXPECT_EQ(lx->GetStandardRegex(12), nullptr);
    EXPECT_STREQ(lx->GetStandardRegex(1), "[ \\t\\n]*");
    EXPECT_STREQ(lx->GetStandardRegex(3), "\\/\\*");
    EXPECT_STREQ(lx->GetStandardRegex(10), "\\\"(\\\\.|[^\\\\\"])*\\\"");
    EXPECT_STREQ(lx->GetStandardRegex(11), "'(\\\\.|[^\\\\'])+'");
    const MatchCase cases[] = {
        {lx->GetStandardRegex(2), "// note\nx", 7}, {lx->GetStandardRegex(3), "/*", 2},
        {lx->GetStandardRegex(4), "_a1b c", 4},     {lx->GetStandardRegex(4), "1a", 0},
        {lx->GetStandardRegex(5), "0129x", 4},      {lx->GetStandardRegex(6), "0x1fG", 4},
        {lx->GetStandardRegex(7), "0q178", 4},      {lx->GetStandardRegex(8), "0b1012", 5},
        {lx->GetStandardRegex(9), "12e+5;", 5},     {lx->GetStandardRegex(9), ".5;", 2},
        {lx->GetStandardRegex(9), "5.;", 2},        {lx->GetStandardRegex(9), "1.5E-2x", 6},
        {lx->GetStandardRegex(9), "15", 0},         {lx->GetStandardRegex(10), "\"a\\\"b\" c", 6},
        {lx->GetStandardRegex(10), "\"abc", 0},     {lx->GetStandardRegex(11), "'\\n'", 4},
        {lx->GetStandardRegex(11), "''", 0},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(MatchLength(c.regex, c.input), c.length) << c.regex << " on " << c.input;
}

struct Scanned {
    int tag;
    std::string text;
    int line;
    int column;
    bool operator==(const Scanned&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Scanned& s) {
    return os << "{" << s.tag << ",\"" << s.text << "\"," << s.line << "," << s.column << "}";
}

std::vector<Scanned> ScanAll(ILexLexer* lx, const char* text, int tabWidth = 0) {
    std::vector<Scanned> out;
    lx->SetInput(text, 0, 0, tabWidth);
    LexToken token;
    while (lx->NextToken(&token, true) != 0)
        out.push_back({token.tag, std::string(token.text, size_t(token.length)), token.line, token.column});
    return out;
}

// A small language: blanks skipped, identifiers, numbers, and keyword "if" above them.
void BuildSmallLanguage(ILexLexer* lx) {
    lx->SetPriority(1);
    lx->RegisterToken(0, lx->GetStandardRegex(1));
    lx->RegisterToken(1, lx->GetStandardRegex(4));
    lx->RegisterToken(2, lx->GetStandardRegex(9));
    lx->RegisterToken(3, lx->GetStandardRegex(5));
    lx->SetPriority(255);
    lx->RegisterToken(4, "if");
    lx->Build();
}

TEST(LexLexer, LongestMatchPriorityLinesAndColumns) {
    LexerHolder lx;
    BuildSmallLanguage(lx.lexer);
    std::vector<Scanned> expected = {
        {4, "if", 0, 0}, {1, "iffy", 0, 3}, {2, "1.5", 0, 8}, {3, "42", 1, 2}, {1, "x", 2, 0},
    };
    EXPECT_EQ(ScanAll(lx.lexer, "if iffy 1.5\n  42\nx"), expected);
}

TEST(LexLexer, FloatPrefixFallsBackToTheDigit) {
    LexerHolder lx;
    BuildSmallLanguage(lx.lexer);
    lx->SetInput("1e+x", 0, 0, 0);
    LexToken token;
    EXPECT_EQ(lx->NextToken(&token, true), 3);
    EXPECT_EQ(token.length, 1);
    int line = -1, column = -1;
    lx->GetPosition(&line, &column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 1);
}

TEST(LexLexer, EqualPriorityLaterRuleWins) {
    LexerHolder lx;
    lx->SetPriority(5);
    lx->RegisterToken(7, "abc");
    lx->RegisterToken(8, "[a-c]+");
    lx->Build();
    EXPECT_EQ(ScanAll(lx.lexer, "abc"), (std::vector<Scanned>{{8, "abc", 0, 0}}));
}

TEST(LexLexer, HigherPriorityBeatsLaterRule) {
    LexerHolder lx;
    lx->SetPriority(6);
    lx->RegisterToken(7, "abc");
    lx->SetPriority(5);
    lx->RegisterToken(8, "[a-c]+");
    lx->Build();
    EXPECT_EQ(ScanAll(lx.lexer, "abc cab"), (std::vector<Scanned>{{7, "abc", 0, 0}}));
}

TEST(LexLexer, EmptyMatchNeverMakesAToken) {
    LexerHolder lx;
    lx->RegisterToken(1, lx->GetStandardRegex(1));
    lx->Build();
    lx->SetInput("x", 0, 0, 0);
    LexToken token;
    token.line = 9;
    token.column = 9;
    EXPECT_EQ(lx->NextToken(&token, true), 0);
    EXPECT_EQ(token.tag, 0);
    EXPECT_EQ(token.text, nullptr);
    EXPECT_EQ(token.length, 0);
    EXPECT_EQ(token.line, 9); // left as it was
}

TEST(LexLexer, CarriageReturnsAreInTheTokenButCountNoColumn) {
    LexerHolder lx;
    lx->RegisterToken(1, lx->GetStandardRegex(4));
    lx->Build();
    lx->SetInput("ab\rc", 0, 0, 0);
    LexToken token;
    EXPECT_EQ(lx->NextToken(&token, true), 1);
    EXPECT_EQ(token.length, 4);
    int column = 0;
    lx->GetPosition(nullptr, &column);
    EXPECT_EQ(column, 3);
}

TEST(LexLexer, TabAdvancesByTheTabWidth) {
    LexerHolder lx;
    BuildSmallLanguage(lx.lexer);
    EXPECT_EQ(ScanAll(lx.lexer, " \t x", 4), (std::vector<Scanned>{{1, "x", 0, 6}}));
    EXPECT_EQ(ScanAll(lx.lexer, "\tx", 0), (std::vector<Scanned>{{1, "x", 0, 8}}));
}

TEST(LexLexer, HighBytesAreLookedUpUnsigned) {
    LexerHolder lx;
    BuildSmallLanguage(lx.lexer);
    lx->SetInput("\xe9", 0, 0, 0);
    EXPECT_EQ(lx->NextToken(nullptr, true), 0);
}

TEST(LexLexer, PeekRestoresThePosition) {
    LexerHolder lx;
    BuildSmallLanguage(lx.lexer);
    const char* text = "  \n  abc def";
    lx->SetInput(text, 3, 4, 0);
    LexToken token;
    EXPECT_EQ(lx->NextToken(&token, false), 1);
    EXPECT_EQ(token.line, 4);
    EXPECT_EQ(token.column, 2);
    int line = 0, column = 0;
    EXPECT_EQ(lx->GetPosition(&line, &column), text);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(lx->NextToken(&token, true), 1);
    EXPECT_EQ(lx->GetPosition(&line, &column), text + 8);
    EXPECT_EQ(column, 5);
}

TEST(LexLexer, NextCharStopsAtTheEnd) {
    LexerHolder lx;
    EXPECT_EQ(lx->NextChar(true), 0); // no text yet
    const char* text = "a\nb";
    lx->SetInput(text, 0, 0, 0);
    EXPECT_EQ(lx->NextChar(false), 'a');
    EXPECT_EQ(lx->NextChar(true), 'a');
    EXPECT_EQ(lx->NextChar(true), '\n');
    EXPECT_EQ(lx->NextChar(true), 'b');
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lx->NextChar(true), 0);
    int line = 0, column = 0;
    EXPECT_EQ(lx->GetPosition(&line, &column), text + 3);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
}

struct CallbackError : XLibException {
    const char* GetText() const override { return "callback failed"; }
};

void SkipToken(ILexLexer*, LexToken* token) {
    token->tag = 0;
}
void ThrowFromCallback(ILexLexer* lexer, LexToken*) {
    lexer->NextChar(true);
    throw CallbackError();
}
void SwallowRestOfLine(ILexLexer* lexer, LexToken*) {
    while (lexer->NextChar(false) != 0 && lexer->NextChar(false) != '\n')
        lexer->NextChar(true);
}

TEST(LexLexer, CallbacksCanSkipExtendOrThrow) {
    {
        LexerHolder lx;
        BuildSmallLanguage(lx.lexer);
        lx->SetTokenCallback(3, &SkipToken); // after Build: the states get it
        EXPECT_EQ(ScanAll(lx.lexer, "a 12 b"), (std::vector<Scanned>{{1, "a", 0, 0}, {1, "b", 0, 5}}));
    }
    {
        LexerHolder lx;
        lx->RegisterToken(0, lx->GetStandardRegex(1));
        lx->RegisterToken(5, "#");
        lx->SetTokenCallback(5, &SwallowRestOfLine); // before Build: the accepting nodes get it
        lx->RegisterToken(1, lx->GetStandardRegex(4));
        lx->Build();
        EXPECT_EQ(ScanAll(lx.lexer, "# rest\nx"), (std::vector<Scanned>{{5, "#", 0, 0}, {1, "x", 1, 0}}));
    }
    {
        LexerHolder lx;
        lx->RegisterToken(0, lx->GetStandardRegex(1));
        lx->RegisterToken(5, "#");
        lx->SetTokenCallback(5, &ThrowFromCallback);
        lx->Build();
        const char* text = " \n #x";
        lx->SetInput(text, 0, 0, 0);
        LexToken token;
        EXPECT_THROW(lx->NextToken(&token, false), XLibException);
        EXPECT_EQ(token.line, 1);
        EXPECT_EQ(token.column, 1);
        int line = -1, column = -1;
        EXPECT_EQ(lx->GetPosition(&line, &column), text);
        EXPECT_EQ(line, 0);
        EXPECT_EQ(column, 0);
    }
}

TEST(LexLexer, RulesAfterBuildAreNotSeen) {
    LexerHolder lx;
    lx->RegisterToken(1, "a");
    lx->Build();
    EXPECT_TRUE(lx->RegisterToken(2, "b"));
    EXPECT_TRUE(lx->Build());
    lx->SetInput("b", 0, 0, 0);
    EXPECT_EQ(lx->NextToken(nullptr, true), 0);
}

TEST(LexLexer, MinimisationMergesEquivalentStates) {
    LexerHolder lx;
    lx->RegisterToken(1, "(a|b)(a|b)(a|b)");
    lx->Build();
    // start, after one, after two, accepting: the two alternatives collapse.
    EXPECT_EQ(static_cast<CLexLexer*>(lx.lexer)->StateCount(), 4);
    EXPECT_EQ(ScanAll(lx.lexer, "abba"), (std::vector<Scanned>{{1, "abb", 0, 0}}));
}

TEST(LexLexer, DfaStateLimitIsAFatalError) {
    QuilletTest::ScopedThrowingClient client;
    LexerHolder lx;
    // The n-th symbol from the end being "a" needs 2^n states.
    lx->RegisterToken(1, "(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)");
    try {
        lx->Build();
        FAIL();
    } catch (const QuilletTest::FatalError& e) {
        EXPECT_STREQ(e.what(), "ComputeDFA: Too many DFA states");
    }
}

TEST(LexLexer, NodePoolLimitIsAFatalError) {
    QuilletTest::ScopedThrowingClient client;
    LexerHolder lx;
    try {
        for (int i = 0; i < 2048; ++i)
            lx->RegisterToken(1 + i, "abcdefgh");
        FAIL();
    } catch (const QuilletTest::FatalError& e) {
        EXPECT_STREQ(e.what(), "CLexNfaNodeFactory: AllocNode limit exceeded (2048)");
    }
}

TEST(LexLexer, DeletingOneNodeIsAFatalError) {
    QuilletTest::ScopedThrowingClient client;
    // A node made on its own, so that its storage can be given back after the report.
    CLexNfaNode* node = new CLexNfaNode;
    std::string message;
    try {
        delete node;
    } catch (const QuilletTest::FatalError& e) {
        message = e.what();
    }
    // The report keeps the storage; a delete that went through has already given it back.
    if (!message.empty()) ::operator delete(node);
    EXPECT_EQ(message, "CLexNfaNode: illegal operator delete");
}

} // namespace
