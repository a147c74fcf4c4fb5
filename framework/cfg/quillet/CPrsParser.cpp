#include "framework/cfg/quillet/CPrsParser.h"

#include "framework/cfg/quillet/LibClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quillet {

namespace {

template <typename T> using LibVector = std::vector<T, LibAllocator<T>>;

// Production lexer tags.
enum { kProdSingleQuoted = 1, kProdDoubleQuoted = 2, kProdName = 3, kProdNumber = 4, kProdColon = 5 };

using KernelIndex = std::unordered_map<uint64_t, LibVector<int>>;

uint64_t KernelKey(int owner, int dot, int symbol) {
    return (uint64_t(uint32_t(owner)) << 40) ^ (uint64_t(uint32_t(dot)) << 20) ^ uint64_t(uint32_t(symbol));
}

bool SameItemsOverShorter(const CPrsProduction* a, const CPrsProduction* b) {
    int n = std::min(a->itemCount, b->itemCount);
    for (int k = 0; k < n; ++k)
        if (a->items[k] != b->items[k]) return false;
    return true;
}

} // namespace

IPrsParser* CreateParser() {
    return LibNew<CPrsParser>();
}

CPrsParser::CPrsParser() {
    mTerminalLexer = CreateLexer();
    if (mTerminalLexer == nullptr) LibError("CPrsParser::CPrsParser(): Cannot create terminal lexer");
    EnsureProductionLexer();
    RegisterNonTerminal("NULL", "NULL", 0);
    RegisterTerminal("!eoi", kPrsEoiTag, 0);
}

CPrsParser::~CPrsParser() {
    if (mTerminalLexer != nullptr) mTerminalLexer->Release();
    if (mProductionLexer != nullptr) mProductionLexer->Release();
    for (int s = 0; s < mStateCount; ++s)
        LibFree(mStates[s].transitions);
    for (int r = 0; r < mRuleCount; ++r) {
        CPrsRule& rule = mRules[r];
        LibFree(rule.name);
        LibFree(rule.literal);
        LibFree(rule.display);
        for (CPrsProduction* p = rule.productions; p != nullptr;) {
            CPrsProduction* next = p->next;
            LibFree(p->positions);
            LibFree(p->text);
            LibFree(p->rawItems);
            LibFree(p->items);
            LibDelete(p);
            p = next;
        }
    }
    delete static_cast<KernelIndex*>(mKernelIndex);
    delete static_cast<std::unordered_map<int, int>*>(mTerminalByTag);
    if (mPending != nullptr) {
        LibFree(mPending->text);
        LibDelete(mPending);
    }
}

bool CPrsParser::Release() {
    LibDelete(this);
    return true;
}

CPrsRule* CPrsParser::FindRule(const char* name) {
    return MakeRule(name, false, nullptr);
}

CPrsRule* CPrsParser::MakeRule(const char* name, bool create, bool* found) {
    for (int r = 0; r < mRuleCount; ++r) {
        if (std::strcmp(mRules[r].name, name) == 0) {
            if (found != nullptr) *found = true;
            return &mRules[r];
        }
    }
    if (found != nullptr) *found = false;
    if (!create) return nullptr;
    if (mRuleCount >= kPrsMaxRules) LibError("CPrsParser::MakeRule: Exceeded maximum rule count");
    CPrsRule& rule = mRules[mRuleCount];
    rule = CPrsRule();
    rule.name = LibStrDup(name);
    rule.index = mRuleCount++;
    return &rule;
}

bool CPrsParser::RegisterTerminal(const char* name, int tag, int leafType) {
    if (name == nullptr || tag == 0) return true;
    bool found = false;
    CPrsRule* rule = MakeRule(name, true, &found);
    if (found)
        LibError("CPrsParser::RegisterTerminal: Rule \"%s\" already exists; terminal tags cannot share rules "
                 "(share tags instead)",
                 name);
    for (int r = 0; r < mRuleCount; ++r)
        if (mRules[r].tag == tag)
            LibError("CPrsParser::RegisterTerminal: Rule \"%s\" has same tag as rule \"%s\"", name,
                     mRules[r].name);
    rule->flags |= kRuleTerminal;
    rule->tag = tag;
    rule->leafType = leafType;
    return true;
}

void CPrsParser::EnsureProductionLexer() {
    if (mProductionLexer != nullptr) return;
    mProductionLexer = CreateLexer();
    if (mProductionLexer == nullptr)
        LibError("CPrsParser::RegisterNonTerminal: Cannot create production lexer");
    ILexLexer* lx = mProductionLexer;
    lx->SetCaseSensitive(true);
    lx->SetPriority(0);
    lx->RegisterToken(0, ".");
    lx->SetPriority(1);
    lx->RegisterToken(0, lx->GetStandardRegex(1));
    lx->RegisterToken(kProdSingleQuoted, lx->GetStandardRegex(11));
    lx->RegisterToken(kProdDoubleQuoted, lx->GetStandardRegex(10));
    lx->RegisterToken(kProdName, "[a-zA-Z_!]([a-zA-Z_!]|[0-9])*");
    lx->RegisterToken(kProdNumber, lx->GetStandardRegex(5));
    lx->RegisterToken(kProdColon, "\\:");
    lx->Build();
}

bool CPrsParser::RegisterNonTerminal(const char* ruleName, const char* text, int nodeType) {
    // Scratch of the production being read, on this call's stack: parsers on other threads share none.
    LexToken rawItems[kPrsMaxProductionItems];
    int rawPositions[kPrsMaxProductionItems];
    EnsureProductionLexer();
    if (ruleName == nullptr || text == nullptr) return true;
    CPrsRule* rule = MakeRule(ruleName, true, nullptr);
    if (rule->flags & kRuleTerminal)
        LibError("CPrsParser::RegisterNonTerminal: Rule \"%s\" is used by a terminal", ruleName);

    auto* production = LibNew<CPrsProduction>();
    production->owner = rule;
    production->text = LibStrDup(text);
    production->nodeType = nodeType;
    mPending = production;

    int count = 0;
    bool marked = false;
    LexToken token;
    mProductionLexer->SetInput(production->text, 0, 0, 0);
    while (mProductionLexer->NextToken(&token, true) != 0) {
        if (token.tag == kProdColon) {
            LexToken number;
            if (count == 0 || mProductionLexer->NextToken(&number, true) != kProdNumber)
                LibError("CPrsParser::RegisterNonTerminal: Rule \"%s\" has a production with an invalid AST "
                         "marker",
                         ruleName);
            int value = 0;
            for (int i = 0; i < number.length; ++i) {
                value = value * 10 + (number.text[i] - '0');
                if (value > kPrsMaxProductionItems)
                    LibError(
                        "CPrsParser::RegisterNonTerminal: Rule \"%s\" has a production with an invalid AST "
                        "marker",
                        ruleName);
            }
            rawPositions[count - 1] = value;
            marked = true;
            continue;
        }
        // The production's scratch holds 256 items: a further one would be written past it.
        if (count >= kPrsMaxProductionItems)
            LibError("CPrsParser::RegisterNonTerminal: Rule \"%s\" has a production with more than %d items",
                     ruleName, kPrsMaxProductionItems);
        rawItems[count] = token;
        rawPositions[count] = 0;
        ++count;
    }
    if (count == 0)
        LibError("CPrsParser::RegisterNonTerminal: Rule \"%s\" has production with no valid items", ruleName);
    if (!marked) rawPositions[0] = 1;

    production->itemCount = count;
    production->rawItems = static_cast<LexToken*>(LibAlloc(sizeof(LexToken) * count));
    production->positions = static_cast<int*>(LibAlloc(sizeof(int) * count));
    std::memcpy(production->rawItems, rawItems, sizeof(LexToken) * count);
    std::memcpy(production->positions, rawPositions, sizeof(int) * count);
    production->next = rule->productions;
    rule->productions = production;
    mPending = nullptr;
    return true;
}

bool CPrsParser::SetRuleDisplayName(const char* ruleName, const char* display) {
    if (ruleName == nullptr) return false;
    CPrsRule* rule = FindRule(ruleName);
    if (rule == nullptr) return false;
    LibFree(rule->display);
    rule->display = LibStrDup(display);
    return true;
}

bool CPrsParser::Generate() {
    if (mGenerated) return false;
    Finalize();
    return true;
}

void CPrsParser::Finalize() {
    EnsureProductionLexer();
    RegisterNonTerminal("!start", "!eoi", 0);
    char text[64];
    std::snprintf(text, sizeof(text), "%s !eoi", "start");
    RegisterNonTerminal("!start", text, 0);
    ResolveProductionItemRules();
    GenerateStates();
    auto* byTag = new std::unordered_map<int, int>();
    for (int r = 0; r < mRuleCount; ++r)
        if (mRules[r].flags & kRuleTerminal)
            byTag->emplace(mRules[r].tag, r); // keeps the first rule of a tag
    delete static_cast<std::unordered_map<int, int>*>(mTerminalByTag);
    mTerminalByTag = byTag;
    mTerminalLexer->Build();
    mGenerated = true;
}

void CPrsParser::ResolveProductionItemRules() {
    for (int r = 0; r < mRuleCount; ++r) {
        for (CPrsProduction* p = mRules[r].productions; p != nullptr; p = p->next) {
            if (p->rawItems == nullptr) continue;
            p->items = static_cast<CPrsRule**>(LibAlloc(sizeof(CPrsRule*) * p->itemCount));
            for (int i = 0; i < p->itemCount; ++i) {
                const LexToken& raw = p->rawItems[i];
                std::string written(raw.text, size_t(raw.length));
                CPrsRule* item = nullptr;
                if (raw.text[0] == '\'' || raw.text[0] == '"') {
                    std::string regex;
                    if (raw.text[0] == '\'') {
                        regex.push_back('\\');
                        if (raw.length > 1) regex += raw.text[1];
                    } else {
                        for (int k = 1; k < raw.length && raw.text[k] != '"'; ++k) {
                            if (std::strchr("|*+?()[]^-\\.", raw.text[k]) != nullptr) regex += '\\';
                            regex += raw.text[k];
                        }
                    }
                    std::string name = "$" + regex;
                    item = FindRule(name.c_str());
                    if (item == nullptr) {
                        item = MakeRule(name.c_str(), true, nullptr);
                        item->flags = kRuleTerminal | kRuleLiteral;
                        item->tag = item->index | 0x40000000;
                        item->leafType = 0;
                        unsigned char previous = mTerminalLexer->SetPriority(255);
                        if (!mTerminalLexer->RegisterToken(item->tag, regex.c_str()))
                            LibError("CPrsParser::ResolveProductionItemRules: RegisterToken failure on "
                                     "\"%s\", tag %d",
                                     regex.c_str(), item->tag);
                        mTerminalLexer->SetPriority(previous);
                    }
                    LibFree(item->literal);
                    item->literal = LibStrDup(written.c_str());
                    if (p->positions[i] != 0) item->leafType = kPrsLiteralLeafType;
                } else {
                    item = FindRule(written.c_str());
                    if (item == nullptr)
                        LibError(
                            "CPrsParser::ResolveProductionItemRules: Unknown terminal/nonterminal \"%s\"",
                            written.c_str());
                }
                p->items[i] = item;
            }
            LibFree(p->text);
            p->text = nullptr;
            LibFree(p->rawItems);
            p->rawItems = nullptr;
        }
    }
}

int CPrsParser::NewState() {
    if (mStateCount >= kPrsMaxStates) LibError("CPrsParseState: Too many states");
    CPrsParseState& state = mStates[mStateCount];
    state = CPrsParseState();
    state.transitions = static_cast<int*>(LibAlloc(sizeof(int) * size_t(std::max(mRuleCount, 1))));
    for (int r = 0; r < mRuleCount; ++r)
        state.transitions[r] = -1;
    return mStateCount++;
}

void CPrsParser::PushItem(int state, CPrsProduction* production, int dot) {
    if (mItemCount >= kPrsMaxItems) LibError("CPrsParseStateProd: Too many state kernel productions");
    CPrsParseStateProd& item = mItems[mItemCount++];
    item.next = mStates[state].items;
    item.production = production;
    item.dot = dot;
    item.mark = 0;
    mStates[state].items = &item;
    if (dot > 0 && mKernelIndex != nullptr) {
        auto& list = (*static_cast<KernelIndex*>(
            mKernelIndex))[KernelKey(production->owner->index, dot, production->items[dot - 1]->index)];
        if (list.empty() || list.back() != state) list.push_back(state);
    }
}

bool CPrsParser::Covers(int state, CPrsParseStateProd* const* group, int groupCount) {
    for (int g = 0; g < groupCount; ++g) {
        const CPrsParseStateProd* want = group[g];
        bool hit = false;
        for (const CPrsParseStateProd* have = mStates[state].items; have != nullptr && !hit;
             have = have->next) {
            hit = have->production->owner == want->production->owner && have->dot == want->dot + 1 &&
                  SameItemsOverShorter(have->production, want->production);
        }
        if (!hit) return false;
    }
    return true;
}

void CPrsParser::GenerateStates() {
    CPrsRule* start = FindRule("!start");
    if (start == nullptr) LibError("CPrsParser::GenerateStates: No start rule");
    auto* index = new KernelIndex();
    mKernelIndex = index;

    int first = NewState();
    for (CPrsProduction* p = start->productions; p != nullptr; p = p->next)
        PushItem(first, p, 0);
    start->flags |= kRuleVisited;

    LibVector<CPrsParseStateProd*> group;
    int processed = 0;
    while (processed < mStateCount) {
        const int batchEnd = mStateCount;
        for (int s = processed; s < batchEnd; ++s) {
            // Closure: newly pushed items go to the front and are seen by the next pass.
            bool added = true;
            while (added) {
                added = false;
                for (CPrsParseStateProd* it = mStates[s].items; it != nullptr; it = it->next) {
                    if (it->mark != 0) continue;
                    it->mark = 1;
                    if (it->dot >= it->production->itemCount) continue;
                    CPrsRule* next = it->production->items[it->dot];
                    if (next->flags & kRuleVisited) continue;
                    next->flags |= kRuleVisited;
                    for (CPrsProduction* p = next->productions; p != nullptr; p = p->next) {
                        PushItem(s, p, 0);
                        added = true;
                    }
                }
            }
            for (int r = 0; r < mRuleCount; ++r)
                mRules[r].flags &= ~kRuleVisited;

            // Grouping by the symbol after the dot.
            int groups = 0;
            for (CPrsParseStateProd* it = mStates[s].items; it != nullptr; it = it->next)
                it->mark = -1;
            for (CPrsParseStateProd* it = mStates[s].items; it != nullptr; it = it->next) {
                if (it->dot >= it->production->itemCount) {
                    it->mark = 0;
                    continue;
                }
                CPrsRule* symbol = it->production->items[it->dot];
                int mark = 0;
                for (CPrsParseStateProd* o = mStates[s].items; o != nullptr; o = o->next) {
                    if (o->mark > 0 && o->production->items[o->dot] == symbol) {
                        mark = o->mark;
                        break;
                    }
                }
                it->mark = mark > 0 ? mark : ++groups;
            }

            for (int j = 1; j <= groups; ++j) {
                group.clear();
                for (CPrsParseStateProd* it = mStates[s].items; it != nullptr; it = it->next)
                    if (it->mark == j) group.push_back(it);
                if (group.empty()) continue;
                CPrsParseStateProd* lead = group[0];
                CPrsRule* symbol = lead->production->items[lead->dot];
                if (symbol == nullptr) LibError("CPrsParser::GenerateStates: No TransRule");
                int target = -1;
                auto found =
                    index->find(KernelKey(lead->production->owner->index, lead->dot + 1, symbol->index));
                if (found != index->end()) {
                    for (int candidate : found->second) {
                        if (Covers(candidate, group.data(), int(group.size()))) {
                            target = candidate;
                            break;
                        }
                    }
                }
                if (target < 0) {
                    target = NewState();
                    for (CPrsParseStateProd* g : group)
                        PushItem(target, g->production, g->dot + 1);
                }
                if (mStates[target].items == nullptr)
                    LibError("CPrsParser::GenerateStates: No production to link on");
                mStates[s].transitions[symbol->index] = target;
            }
            for (CPrsParseStateProd* it = mStates[s].items; it != nullptr; it = it->next)
                it->mark = 0;
            mStates[s].group = false;
        }
        processed = batchEnd;
    }
    for (int s = 0; s < mStateCount; ++s) {
        SortStateItems(s);
        for (const CPrsParseStateProd* it = mStates[s].items; it != nullptr; it = it->next)
            if (it->dot >= it->production->itemCount) mStates[s].reduction = it;
    }
    delete index;
    mKernelIndex = nullptr;
}

void CPrsParser::SortStateItems(int state) {
    LibVector<CPrsParseStateProd*> items;
    for (CPrsParseStateProd* it = mStates[state].items; it != nullptr; it = it->next)
        items.push_back(it);
    std::stable_sort(items.begin(), items.end(),
                     [](const CPrsParseStateProd* a, const CPrsParseStateProd* b) {
                         return a->production->owner->index > b->production->owner->index;
                     });
    CPrsParseStateProd* head = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        (*it)->next = head;
        head = *it;
    }
    mStates[state].items = head;
}

const char* CPrsParser::GetError(int* line, int* column) {
    if (line != nullptr) *line = mErrorLine;
    if (column != nullptr) *column = mErrorColumn;
    return mErrorText;
}

} // namespace Quillet
