#include "framework/cfg/quillet/CLexLexer.h"

#include "framework/cfg/quillet/LibClient.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quillet {

namespace {

const char* const kStandardRegex[] = {
    "[ \\t\\n]*",
    "//.*",
    "\\/\\*",
    "[a-zA-Z_]([a-zA-Z0-9_])*",
    "[0-9]+",
    "0[xX][0-9a-fA-F]+",
    "0[qQ][0-7]+",
    "0[bB][0-1]+",
    "([0-9]+[Ee][\\+\\-]?[0-9]+)|([0-9]*\\.[0-9]+([Ee][\\+\\-]?[0-9]+)?)|([0-9]+\\.[0-9]*([Ee][\\+\\-]?[0-9]+"
    ")?)",
    "\\\"(\\\\.|[^\\\\\"])*\\\"",
    "'(\\\\.|[^\\\\'])+'",
};

template <typename T> using LibVector = std::vector<T, LibAllocator<T>>;

bool TestBit(const uint8_t* set, int n) {
    return (set[n >> 3] >> (n & 7)) & 1u;
}
void SetBit(uint8_t* set, int n) {
    set[n >> 3] |= uint8_t(1u << (n & 7));
}

} // namespace

void CLexNfaNode::operator delete(void*) noexcept(false) {
    LibError("CLexNfaNode: illegal operator delete");
}

ILexLexer* CreateLexer() {
    return LibNew<CLexLexer>();
}

CLexLexer::CLexLexer() {
    mRoot = AllocNode();
}

CLexLexer::~CLexLexer() {
    LibFree(mTransitions);
    LibFree(mStates);
}

bool CLexLexer::Release() {
    LibDelete(this);
    return true;
}

int CLexLexer::AllocNode() {
    if (mNodeCount >= kLexPoolSize)
        LibError("CLexNfaNodeFactory: AllocNode limit exceeded (%d)", kLexPoolSize);
    mNodes[mNodeCount] = CLexNfaNode();
    return mNodeCount++;
}

int CLexLexer::AllocExpr() {
    if (mExprCount >= kLexPoolSize)
        LibError("CLexNfaExprFactory: AllocExpr limit exceeded (%d)", kLexPoolSize);
    mExprs[mExprCount] = CLexNfaExpr();
    return mExprCount++;
}

bool CLexLexer::SetCaseSensitive(bool caseSensitive) {
    mCaseSensitive = caseSensitive;
    return true;
}

void CLexLexer::SetError(const char* message) {
    std::snprintf(mErrorText, sizeof(mErrorText), "%s", message);
}

bool CLexLexer::RegisterToken(int tag, const char* regex) {
    if (regex == nullptr) {
        SetError("Regex Syntax Error: NULL regex");
        return false;
    }
    const char* cursor = regex;
    CLexNfaExpr* fragment = nullptr;
    try {
        fragment = CompileLexRegex(*this, cursor);
    } catch (const LexRegexError& e) {
        SetError(e.message);
        return false;
    }
    if (fragment == nullptr) {
        SetError("Regex Syntax Error: Nothing to register");
        return false;
    }
    if (*cursor != 0) {
        SetError("Regex Syntax Error: Regex parse incomplete");
        return false;
    }
    CLexNfaNode& tail = mNodes[fragment->tail];
    tail.flags |= kNfaAccepting;
    tail.tag = tag;
    tail.priority = mPriority;
    tail.callback = nullptr;

    CLexNfaNode& root = mNodes[mRoot];
    if (root.edge1 < 0) {
        root.flags = kNfaEpsilon;
        root.edge1 = fragment->head;
    } else {
        int link = AllocNode();
        mNodes[link].flags = kNfaEpsilon;
        mNodes[link].edge1 = fragment->head;
        mNodes[link].edge2 = mNodes[mRoot].edge2;
        mNodes[mRoot].edge2 = link;
    }
    return true;
}

unsigned char CLexLexer::SetPriority(unsigned char priority) {
    unsigned char previous = mPriority;
    mPriority = priority;
    return previous;
}

bool CLexLexer::SetTokenCallback(int tag, LexTokenCallback callback) {
    if (tag == 0) return true;
    if (!mBuilt) {
        for (int i = 0; i < mNodeCount; ++i)
            if ((mNodes[i].flags & kNfaAccepting) && mNodes[i].tag == tag) mNodes[i].callback = callback;
    } else {
        for (int s = 0; s < mStateCount; ++s)
            if (mStates[s].tag == tag) mStates[s].callback = callback;
    }
    return true;
}

bool CLexLexer::Build() {
    if (!mBuilt) {
        ComputeDFA();
        Minimize();
        mBuilt = true;
    }
    return true;
}

void CLexLexer::Closure(uint8_t* set, int setBytes) {
    int top = 0;
    for (int n = 0; n < mNodeCount && n < setBytes * 8; ++n)
        if (TestBit(set, n)) mClosureStack[top++] = n;
    while (top > 0) {
        const CLexNfaNode& node = mNodes[mClosureStack[--top]];
        if (!(node.flags & kNfaEpsilon)) continue;
        for (int edge : {node.edge1, node.edge2}) {
            if (edge >= 0 && !TestBit(set, edge)) {
                SetBit(set, edge);
                mClosureStack[top++] = edge;
            }
        }
    }
}

void CLexLexer::ChooseAcceptance(const uint8_t* set, CLexDfaState& state) {
    int best = -1;
    for (int n = 0; n < mNodeCount; ++n) {
        if (!TestBit(set, n) || !(mNodes[n].flags & kNfaAccepting)) continue;
        // Highest priority; on a tie the later node (the rule registered later).
        if (best < 0 || mNodes[n].priority >= mNodes[best].priority) best = n;
    }
    state = CLexDfaState();
    if (best >= 0) {
        state.tag = mNodes[best].tag;
        state.priority = mNodes[best].priority;
        state.callback = mNodes[best].callback;
        state.flags = 2;
    }
}

void CLexLexer::ComputeDFA() {
    const int setBytes = (mNodeCount + 7) / 8;
    LibVector<uint8_t> sets(size_t(kLexMaxDfaStates) * setBytes, 0);
    mColumnCount = 256;
    mTransitions = static_cast<uint16_t*>(LibAlloc(sizeof(uint16_t) * kLexMaxDfaStates * 256));
    mStates = static_cast<CLexDfaState*>(LibAlloc(sizeof(CLexDfaState) * kLexMaxDfaStates));
    for (int i = 0; i < kLexMaxDfaStates; ++i)
        new (&mStates[i]) CLexDfaState();

    // Equal node sets map to the lowest state holding them.
    std::unordered_map<std::string, int> known;
    auto setOf = [&](int state) { return sets.data() + size_t(state) * setBytes; };

    SetBit(setOf(0), mRoot);
    Closure(setOf(0), setBytes);
    ChooseAcceptance(setOf(0), mStates[0]);
    known.emplace(std::string(reinterpret_cast<char*>(setOf(0)), setBytes), 0);
    int count = 1;

    LibVector<uint8_t> moves(size_t(256) * setBytes);
    LibVector<uint8_t> nonEmpty(256);
    for (int s = 0; s < count; ++s) {
        std::fill(moves.begin(), moves.end(), 0);
        std::fill(nonEmpty.begin(), nonEmpty.end(), 0);
        const uint8_t* current = setOf(s);
        for (int n = 0; n < mNodeCount; ++n) {
            if (!TestBit(current, n)) continue;
            const CLexNfaNode& node = mNodes[n];
            if ((node.flags & kNfaEpsilon) || node.edge1 < 0) continue;
            if (node.flags & kNfaClass) {
                for (int c = 0; c < 256; ++c)
                    if (node.classSet.Has(unsigned(c)) && mAlphabet.Has(unsigned(c))) {
                        SetBit(moves.data() + size_t(c) * setBytes, node.edge1);
                        nonEmpty[c] = 1;
                    }
            } else if (mAlphabet.Has(node.character)) {
                SetBit(moves.data() + size_t(node.character) * setBytes, node.edge1);
                nonEmpty[node.character] = 1;
            }
        }
        for (int c = 0; c < 256; ++c) {
            uint16_t target = kLexNoTransition;
            if (nonEmpty[c]) {
                uint8_t* moved = moves.data() + size_t(c) * setBytes;
                Closure(moved, setBytes);
                std::string key(reinterpret_cast<char*>(moved), setBytes);
                auto found = known.find(key);
                if (found != known.end()) {
                    target = uint16_t(found->second);
                } else {
                    if (count + 1 >= kLexMaxDfaStates) LibError("ComputeDFA: Too many DFA states");
                    std::memcpy(setOf(count), moved, setBytes);
                    ChooseAcceptance(moved, mStates[count]);
                    known.emplace(std::move(key), count);
                    target = uint16_t(count++);
                }
            }
            mTransitions[size_t(s) * 256 + c] = target;
        }
    }
    mStateCount = count;
}

void CLexLexer::Minimize() {
    // Partitions keep members in slots; the first occupied slot is the representative.
    struct Partition {
        LibVector<int> slots;
        int members = 0;
        int First() const {
            for (int s : slots)
                if (s >= 0) return s;
            return -1;
        }
    };
    LibVector<Partition> parts;
    LibVector<int> map(mStateCount, -1);

    auto add = [&](int p, int state) {
        Partition& part = parts[p];
        if (map[state] >= 0) return;
        for (int& slot : part.slots) {
            if (slot < 0) {
                slot = state;
                ++part.members;
                map[state] = p;
                return;
            }
        }
        if (int(part.slots.size()) >= kLexMaxDfaStates)
            LibError("CLexDfaPartition::Add: Out of room for states");
        part.slots.push_back(state);
        ++part.members;
        map[state] = p;
    };
    auto remove = [&](int p, int state) {
        for (int& slot : parts[p].slots)
            if (slot == state) {
                slot = -1;
                --parts[p].members;
            }
        map[state] = -1;
    };

    parts.emplace_back();
    for (int s = 0; s < mStateCount; ++s)
        if (!(mStates[s].flags & 2)) add(0, s);
    for (int s = 0; s < mStateCount; ++s) {
        if (!(mStates[s].flags & 2)) continue;
        const CLexDfaState& st = mStates[s];
        int target = -1;
        for (int p = 1; p < int(parts.size()); ++p) {
            int r = parts[p].First();
            if (r < 0) continue;
            const CLexDfaState& rs = mStates[r];
            if (rs.tag == st.tag && rs.flags == st.flags && rs.callback == st.callback &&
                rs.priority == st.priority) {
                target = p;
                break;
            }
        }
        if (target < 0) {
            if (int(parts.size()) >= kLexMaxDfaStates)
                LibError("CLexDfaPartition::Add: Out of room for states");
            target = int(parts.size());
            parts.emplace_back();
        }
        add(target, s);
    }

    auto agree = [&](int a, int b) {
        const uint16_t* ra = mTransitions + size_t(a) * 256;
        const uint16_t* rb = mTransitions + size_t(b) * 256;
        for (int c = 0; c < 256; ++c) {
            if (ra[c] == kLexNoTransition && rb[c] == kLexNoTransition) continue;
            if (ra[c] == kLexNoTransition || rb[c] == kLexNoTransition) return false;
            if (map[ra[c]] != map[rb[c]]) return false;
        }
        return true;
    };

    bool moved = true;
    while (moved) {
        moved = false;
        for (int p = 0; p < int(parts.size()); ++p) {
            int r = parts[p].First();
            if (r < 0) continue;
            int opened = -1;
            for (size_t i = 0; i < parts[p].slots.size(); ++i) {
                int s = parts[p].slots[i];
                if (s < 0 || agree(s, r)) continue;
                if (opened < 0) {
                    if (int(parts.size()) >= kLexMaxDfaStates)
                        LibError("CLexDfaPartition::Add: Out of room for states");
                    opened = int(parts.size());
                    parts.emplace_back();
                }
                remove(p, s);
                add(opened, s);
                moved = true;
            }
        }
    }

    const int newCount = int(parts.size());
    auto* transitions = static_cast<uint16_t*>(LibAlloc(sizeof(uint16_t) * size_t(newCount) * 256));
    auto* states = static_cast<CLexDfaState*>(LibAlloc(sizeof(CLexDfaState) * size_t(newCount)));
    for (int p = 0; p < newCount; ++p) {
        int r = parts[p].First();
        uint16_t* row = transitions + size_t(p) * 256;
        new (&states[p]) CLexDfaState();
        if (r < 0) {
            for (int c = 0; c < 256; ++c)
                row[c] = kLexNoTransition;
            continue;
        }
        const uint16_t* old = mTransitions + size_t(r) * 256;
        for (int c = 0; c < 256; ++c)
            row[c] = old[c] == kLexNoTransition ? kLexNoTransition : uint16_t(map[old[c]]);
        states[p] = mStates[r];
    }
    mStartState = map[0];
    LibFree(mTransitions);
    LibFree(mStates);
    mTransitions = transitions;
    mStates = states;
    mStateCount = newCount;
}

bool CLexLexer::SetInput(const char* text, int line, int column, int tabWidth) {
    mText = text;
    mLine = line;
    mColumn = column;
    mTabWidth = tabWidth == 0 ? 8 : tabWidth;
    return true;
}

const char* CLexLexer::GetPosition(int* line, int* column) {
    if (line != nullptr) *line = mLine;
    if (column != nullptr) *column = mColumn;
    return mText;
}

int CLexLexer::NextChar(bool consume) {
    if (mText == nullptr) return 0;
    int c = static_cast<unsigned char>(*mText);
    // The terminating zero is never stepped over, so callbacks cannot run off the text.
    if (!consume || c == 0) return c;
    if (c == '\n') {
        ++mLine;
        mColumn = 0;
    } else {
        ++mColumn;
    }
    ++mText;
    return c;
}

int CLexLexer::NextToken(LexToken* out, bool consume) {
    const char* savedText = mText;
    const int savedLine = mLine;
    const int savedColumn = mColumn;
    if (mText == nullptr || !mBuilt) return 0;

    LexToken token;
    for (;;) {
        token.line = mLine;
        token.column = mColumn;
        int state = mStartState;
        int accepted = -1;
        int acceptedLength = 0;
        for (int i = 0;;) {
            unsigned c = static_cast<unsigned char>(mText[i]);
            if (c == 0) break;
            if (c == '\r') {
                ++i;
                continue;
            }
            if (!mCaseSensitive && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
            uint16_t next = mTransitions[size_t(state) * 256 + c];
            if (next == kLexNoTransition) break;
            state = next;
            ++i;
            if (mStates[state].flags & 2) {
                accepted = state;
                acceptedLength = i;
            }
        }
        if (accepted < 0) {
            if (out != nullptr) {
                out->tag = 0;
                out->text = nullptr;
                out->length = 0;
            }
            if (!consume) {
                mText = savedText;
                mLine = savedLine;
                mColumn = savedColumn;
            }
            return 0;
        }
        token.tag = mStates[accepted].tag;
        token.text = mText;
        token.length = acceptedLength;
        for (int i = 0; i < acceptedLength; ++i) {
            char c = mText[i];
            if (c == '\n') {
                ++mLine;
                mColumn = 0;
            } else if (c == '\t') {
                mColumn += mTabWidth;
            } else if (c != '\r') {
                ++mColumn;
            }
        }
        mText += acceptedLength;
        if (LexTokenCallback callback = mStates[accepted].callback) {
            try {
                callback(this, &token);
            } catch (XLibException&) {
                if (!consume) {
                    mText = savedText;
                    mLine = savedLine;
                    mColumn = savedColumn;
                }
                if (out != nullptr) *out = token;
                throw;
            }
        }
        if (token.tag != 0) break;
    }
    if (!consume) {
        mText = savedText;
        mLine = savedLine;
        mColumn = savedColumn;
    }
    if (out != nullptr) *out = token;
    return token.tag;
}

const char* CLexLexer::GetErrorText() {
    return mErrorText;
}

const char* CLexLexer::GetStandardRegex(int number) {
    if (number < 1 || number > 11) return nullptr;
    return kStandardRegex[number - 1];
}

} // namespace Quillet
