#pragma once

#include "framework/cfg/quillet/PrsParser.h"

#include <cstdint>

namespace Quillet {

struct CPrsRule;

struct CPrsProduction {
    CPrsProduction* next = nullptr;
    CPrsRule* owner = nullptr;
    int itemCount = 0;
    int* positions = nullptr;
    int nodeType = 0;
    char* text = nullptr;
    LexToken* rawItems = nullptr;
    CPrsRule** items = nullptr;
};

enum : int { kRuleTerminal = 1, kRuleVisited = 2, kRuleLiteral = 4 };

struct CPrsRule {
    char* name = nullptr;
    char* literal = nullptr;
    char* display = nullptr;
    int flags = 0;
    int index = 0;
    int tag = 0;
    CPrsProduction* productions = nullptr;
    int leafType = 0;
};

struct CPrsParseStateProd {
    CPrsParseStateProd* next = nullptr;
    CPrsProduction* production = nullptr;
    int dot = 0;
    int mark = 0;
};

struct CPrsParseState {
    CPrsParseStateProd* items = nullptr;
    int* transitions = nullptr; // target state per rule index; -1 = none
    bool group = false;
    const CPrsParseStateProd* reduction = nullptr; // last complete item once the lists are sorted
};

constexpr int kPrsMaxRules = 512;
constexpr int kPrsMaxStates = 1024;
constexpr int kPrsMaxItems = 16384;
constexpr int kPrsMaxProductionItems = 256;
constexpr int kPrsStackSize = 1024;

class CPrsParser final : public IPrsParser {
public:
    CPrsParser();
    ~CPrsParser();

    bool Release() override;
    ILexLexer* GetTerminalLexer() override { return mTerminalLexer; }
    bool RegisterTerminal(const char* name, int tag, int leafType) override;
    bool RegisterNonTerminal(const char* ruleName, const char* production, int nodeType) override;
    bool Generate() override;
    bool SetRuleDisplayName(const char* ruleName, const char* display) override;
    IPrsNode* Parse(const char* text, int tabWidth) override;
    const char* GetError(int* line, int* column) override;

    // Inspection for tests and tools.
    int RuleCount() const { return mRuleCount; }
    const CPrsRule& Rule(int index) const { return mRules[index]; }
    int StateCount() const { return mStateCount; }
    const CPrsParseState& State(int index) const { return mStates[index]; }
    int ItemCount() const { return mItemCount; }
    CPrsRule* FindRule(const char* name);

private:
    CPrsRule* MakeRule(const char* name, bool create, bool* found);
    void EnsureProductionLexer();
    void Finalize();
    void ResolveProductionItemRules();
    void GenerateStates();
    int NewState();
    void PushItem(int state, CPrsProduction* production, int dot);
    bool Covers(int state, CPrsParseStateProd* const* group, int groupCount);
    void SortStateItems(int state);
    void SetSyntaxError(int state, const LexToken& token, const char* extra);
    IPrsNode* BuildTree(struct CPrsParseNode* root);

    CPrsRule mRules[kPrsMaxRules];
    int mRuleCount = 0;
    CPrsParseState mStates[kPrsMaxStates];
    int mStateCount = 0;
    CPrsParseStateProd mItems[kPrsMaxItems];
    int mItemCount = 0;
    ILexLexer* mProductionLexer = nullptr;
    char mErrorText[1024] = {};
    int mErrorLine = 0;
    int mErrorColumn = 0;
    ILexLexer* mTerminalLexer = nullptr;
    bool mGenerated = false;
    void* mTerminalByTag = nullptr;     // first terminal rule of each tag, for the parse driver
    void* mKernelIndex = nullptr;       // lookup of states by kernel item while generating
    CPrsProduction* mPending = nullptr; // production being read, freed here if a fatal error stops it
};

} // namespace Quillet
