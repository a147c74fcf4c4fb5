#pragma once

#include "framework/cfg/quillet/LexLexer.h"

#include <cstdint>

namespace Quillet {

// Fixed 256-bit character set.
struct LexCharSet {
    uint8_t bits[32] = {};
    void Add(unsigned c) { bits[c >> 3] |= uint8_t(1u << (c & 7)); }
    bool Has(unsigned c) const { return (bits[c >> 3] >> (c & 7)) & 1u; }
    void AddSet(const LexCharSet& other) {
        for (int i = 0; i < 32; ++i)
            bits[i] |= other.bits[i];
    }
    void Invert() {
        for (auto& b : bits)
            b = uint8_t(~b);
    }
};

enum : uint8_t { kNfaEpsilon = 1, kNfaAccepting = 2, kNfaClass = 4 };

struct CLexNfaNode {
    uint8_t flags = 0;
    int tag = 0;
    uint8_t character = 0;
    uint8_t priority = 0;
    int edge1 = -1; // node indices in the pool; -1 = none
    int edge2 = -1;
    LexTokenCallback callback = nullptr;
    LexCharSet classSet;

    // Nodes live in their lexer's pool until the lexer goes; one node is never freed
    // alone, so a delete of one is a fault in the caller and is reported as fatal.
    static void operator delete(void* node) noexcept(false);
};

struct CLexNfaExpr {
    int head = -1;
    int tail = -1;
};

struct CLexDfaState {
    int tag = 0;
    int flags = 0;
    LexTokenCallback callback = nullptr;
    uint8_t priority = 0;
};

constexpr int kLexPoolSize = 2048;
constexpr int kLexMaxDfaStates = 1024;
constexpr uint16_t kLexNoTransition = 0xFFFF;

class CLexLexer final : public ILexLexer {
public:
    CLexLexer();
    ~CLexLexer();

    bool Release() override;
    bool SetCaseSensitive(bool caseSensitive) override;
    bool RegisterToken(int tag, const char* regex) override;
    unsigned char SetPriority(unsigned char priority) override;
    bool SetTokenCallback(int tag, LexTokenCallback callback) override;
    bool Build() override;
    bool SetInput(const char* text, int line, int column, int tabWidth) override;
    const char* GetPosition(int* line, int* column) override;
    int NextChar(bool consume) override;
    int NextToken(LexToken* token, bool consume) override;
    const char* GetErrorText() override;
    const char* GetStandardRegex(int number) override;

    // Pools and automaton, visible to the regex compiler and to tests.
    int AllocNode();
    int AllocExpr();
    CLexNfaNode& Node(int index) { return mNodes[index]; }
    CLexNfaExpr& Expr(int index) { return mExprs[index]; }
    int NodeCount() const { return mNodeCount; }
    int StateCount() const { return mStateCount; }
    bool IsCaseSensitive() const { return mCaseSensitive; }
    LexCharSet& Alphabet() { return mAlphabet; }

private:
    void ComputeDFA();
    void Minimize();
    void Closure(uint8_t* set, int setBytes);
    void ChooseAcceptance(const uint8_t* set, CLexDfaState& state);
    void SetError(const char* message);

    int mNodeCount = 0;
    CLexNfaNode mNodes[kLexPoolSize];
    int mExprCount = 0;
    CLexNfaExpr mExprs[kLexPoolSize];
    // Work stack of the closure: it holds each pool node at most once. Each lexer has its own, so
    // that compilers on different threads share nothing.
    int mClosureStack[kLexPoolSize];
    const char* mText = nullptr;
    int mRoot = -1;
    uint8_t mPriority = 0;
    int mColumnCount = 0;
    int mStateCount = 0;
    int mStartState = 0;
    uint16_t* mTransitions = nullptr;
    CLexDfaState* mStates = nullptr;
    int mLine = 0;
    int mColumn = 0;
    int mTabWidth = 8;
    bool mBuilt = false;
    bool mCaseSensitive = true;
    LexCharSet mAlphabet;
    char mErrorText[1024] = {};
};

// Compiles one regex into a fragment of the lexer's pools; throws LexRegexError.
struct LexRegexError {
    const char* message;
};
CLexNfaExpr* CompileLexRegex(CLexLexer& lexer, const char*& cursor);

} // namespace Quillet
