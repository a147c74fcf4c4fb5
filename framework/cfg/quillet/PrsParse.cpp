#include "framework/cfg/quillet/CPrsParser.h"

#include "framework/cfg/quillet/LibClient.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quillet {

namespace {

template <typename T> using LibVector = std::vector<T, LibAllocator<T>>;

class CPrsASTNode final : public IPrsNode {
public:
    bool Release() override {
        // Iterative, so a long left-recursive list cannot exhaust the call stack.
        LibVector<CPrsASTNode*> pending;
        pending.push_back(this);
        while (!pending.empty()) {
            CPrsASTNode* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->mChildCount; ++i)
                if (node->mChildren[i] != nullptr)
                    pending.push_back(static_cast<CPrsASTNode*>(node->mChildren[i]));
            if (node->mAttr != nullptr) node->mAttr->Release();
            LibFree(node->mChildren);
            LibDelete(node);
        }
        return true;
    }
    int GetType() override { return mType; }
    LexToken* GetToken() override { return mToken.tag != 0 ? &mToken : nullptr; }
    IPrsNode* GetParent() override { return mParent; }
    int GetChildCount() override { return mChildCount; }
    IPrsNode* GetChild(unsigned position) override {
        return position < unsigned(mChildCount) ? mChildren[position] : nullptr;
    }
    void SetAttr(IPrsAttr* attr) override { mAttr = attr; }
    IPrsAttr* GetAttr() override { return mAttr; }

    int mType = 0;
    IPrsNode* mParent = nullptr;
    int mChildCount = 0;
    IPrsNode** mChildren = nullptr;
    LexToken mToken;
    IPrsAttr* mAttr = nullptr;
};

const char kEoiText[] = "(eoi)";

} // namespace

struct CPrsParseNode {
    IPrsNode* result = nullptr;
    CPrsParseNode* parent = nullptr;
    CPrsParseNode* firstChild = nullptr;
    CPrsParseNode* nextSibling = nullptr;
    LexToken token;
    CPrsRule* rule = nullptr;
    CPrsProduction* production = nullptr;
};

void CPrsParser::SetSyntaxError(int state, const LexToken& token, const char* extra) {
    std::string text = "Found \"";
    text.append(token.text != nullptr ? token.text : "", token.text != nullptr ? size_t(token.length) : 0);
    text += '"';
    if (extra != nullptr) {
        text += extra;
    } else {
        bool first = true;
        for (int r = 0; r < mRuleCount; ++r) {
            if (mStates[state].transitions[r] < 0 || mRules[r].display == nullptr) continue;
            text += first ? ", expecting " : ", ";
            text += mRules[r].display;
            first = false;
        }
    }
    // The error buffer is fixed; a long token or list is cut, never written past the end.
    std::snprintf(mErrorText, sizeof(mErrorText), "%s", text.c_str());
    mErrorLine = token.line + 1;
    mErrorColumn = token.column + 1;
}

static void ReleaseOrphan(IPrsNode* node) {
    if (node != nullptr) node->Release();
}

IPrsNode* CPrsParser::BuildTree(CPrsParseNode* root) {
    // Post-order without recursion: a node is built after all its children.
    LibVector<std::pair<CPrsParseNode*, bool>> pending;
    pending.emplace_back(root, false);
    LibVector<CPrsParseNode*> children;
    while (!pending.empty()) {
        auto [node, expanded] = pending.back();
        pending.pop_back();
        if (!expanded) {
            pending.emplace_back(node, true);
            children.clear();
            for (CPrsParseNode* c = node->firstChild; c != nullptr; c = c->nextSibling)
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.emplace_back(*it, false);
            continue;
        }
        if (node->production == nullptr) {
            if (node->rule->leafType != 0 && node->token.tag != 0) {
                auto* leaf = LibNew<CPrsASTNode>();
                leaf->mType = node->rule->leafType;
                leaf->mToken = node->token;
                node->result = leaf;
            }
            continue;
        }
        const CPrsProduction* p = node->production;
        // Only the positions this production uses are cleared and scanned.
        int highest = 1;
        for (int k = 0; k < p->itemCount; ++k)
            highest = std::max(highest, p->positions[k]);
        IPrsNode* slots[kPrsMaxProductionItems + 1];
        std::fill(slots, slots + highest + 1, nullptr);
        int item = 0;
        for (CPrsParseNode* c = node->firstChild; c != nullptr; c = c->nextSibling, ++item) {
            int position = item < p->itemCount ? p->positions[item] : 0;
            if (position == 0) {
                ReleaseOrphan(c->result);
            } else {
                ReleaseOrphan(slots[position]);
                slots[position] = c->result;
            }
            c->result = nullptr;
        }
        if (p->nodeType == 0) {
            node->result = slots[1];
            for (int k = 2; k <= highest; ++k)
                ReleaseOrphan(slots[k]);
            continue;
        }
        int count = 0;
        for (int k = 1; k <= highest; ++k)
            if (slots[k] != nullptr) count = k;
        auto* inner = LibNew<CPrsASTNode>();
        inner->mType = p->nodeType;
        inner->mChildCount = count;
        if (count > 0) {
            inner->mChildren = static_cast<IPrsNode**>(LibAlloc(sizeof(IPrsNode*) * count));
            for (int k = 0; k < count; ++k) {
                inner->mChildren[k] = slots[k + 1];
                if (slots[k + 1] != nullptr) static_cast<CPrsASTNode*>(slots[k + 1])->mParent = inner;
            }
        }
        node->result = inner;
    }
    IPrsNode* result = root->result;
    root->result = nullptr;
    return result;
}

IPrsNode* CPrsParser::Parse(const char* text, int tabWidth) {
    if (FindRule("!start") == nullptr) LibError("CPrsParser::Parse: No start rule");
    if (!mGenerated) Finalize();

    int stateStack[kPrsStackSize];
    CPrsParseNode* nodeStack[kPrsStackSize];
    int depth = 0;
    const char* position = text;
    int line = 0;
    int column = 0;
    stateStack[depth] = 0;
    nodeStack[depth] = nullptr;
    ++depth;

    LibVector<CPrsParseNode*> made;
    auto freeNodes = [&]() {
        for (CPrsParseNode* n : made)
            LibDelete(n);
        made.clear();
    };

    LexToken token;
    for (;;) {
        mTerminalLexer->SetInput(position, line, column, tabWidth);
        try {
            mTerminalLexer->NextToken(&token, true);
        } catch (XLibException& e) {
            std::snprintf(mErrorText, sizeof(mErrorText), "%s", e.GetText());
            mErrorLine = token.line + 1;
            mErrorColumn = token.column + 1;
            freeNodes();
            return nullptr;
        }
        if (token.tag == 0) {
            token.tag = kPrsEoiTag;
            token.text = kEoiText;
            token.length = 5;
        }
        CPrsRule* terminal = nullptr;
        const auto* byTag = static_cast<const std::unordered_map<int, int>*>(mTerminalByTag);
        if (auto found = byTag->find(token.tag); found != byTag->end()) terminal = &mRules[found->second];
        if (terminal == nullptr) LibError("CPrsParser::Parse: No rule matching terminal tag %d", token.tag);

        const int s = stateStack[depth - 1];
        const CPrsParseStateProd* candidate = mStates[s].reduction;

        const int shiftTarget = mStates[s].transitions[terminal->index];
        if (shiftTarget >= 0) {
            if (depth >= kPrsStackSize) {
                SetSyntaxError(s, token, ", nesting too deep");
                freeNodes();
                return nullptr;
            }
            position = mTerminalLexer->GetPosition(&line, &column);
            auto* node = LibNew<CPrsParseNode>();
            made.push_back(node);
            node->token = token;
            node->rule = terminal;
            stateStack[depth] = shiftTarget;
            nodeStack[depth] = node;
            ++depth;
            continue;
        }
        if (candidate == nullptr || candidate->production->itemCount >= depth) {
            SetSyntaxError(s, token, nullptr);
            freeNodes();
            return nullptr;
        }
        CPrsProduction* production = candidate->production;
        const int n = production->itemCount;
        depth -= n;
        const int t = stateStack[depth - 1];
        if (std::string_view(production->owner->name) == "!start") {
            IPrsNode* tree = BuildTree(nodeStack[1]);
            freeNodes();
            return tree;
        }
        const int gotoTarget = mStates[t].transitions[production->owner->index];
        if (gotoTarget < 0) {
            SetSyntaxError(t, token, nullptr);
            freeNodes();
            return nullptr;
        }
        auto* node = LibNew<CPrsParseNode>();
        made.push_back(node);
        node->rule = production->owner;
        node->production = production;
        CPrsParseNode* previous = nullptr;
        for (int k = 0; k < n; ++k) {
            CPrsParseNode* child = nodeStack[depth + k];
            child->parent = node;
            child->nextSibling = nullptr;
            if (previous == nullptr)
                node->firstChild = child;
            else
                previous->nextSibling = child;
            previous = child;
        }
        stateStack[depth] = gotoTarget;
        nodeStack[depth] = node;
        ++depth;
    }
}

} // namespace Quillet
