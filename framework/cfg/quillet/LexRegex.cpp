#include "framework/cfg/quillet/CLexLexer.h"

#include <cstring>

namespace Quillet {

namespace {

struct RegexChar {
    int ch;
    bool escaped;
};

const char kStructureChars[] = "[]()*?+^|";
const char kRangeEndForbidden[] = ".[]()*?+^|";

bool IsIn(const char* set, int ch) {
    return ch != 0 && std::strchr(set, ch) != nullptr;
}

// Thompson's construction over the lexer's node and fragment pools.
class RegexCompiler {
public:
    RegexCompiler(CLexLexer& lexer, const char*& cursor) : mLexer(lexer), mCursor(cursor) {}

    CLexNfaExpr* Alternation() {
        CLexNfaExpr* x = Concatenation();
        if (x == nullptr) return nullptr;
        while (*mCursor == '|') {
            ++mCursor;
            CLexNfaExpr* y = Concatenation();
            if (y == nullptr) throw LexRegexError{"Regex Syntax Error: '|' without trailing term"};
            int a = NewEpsilon();
            int b = mLexer.AllocNode();
            Node(a).edge1 = x->head;
            Node(a).edge2 = y->head;
            MakeEpsilon(x->tail, b, -1);
            MakeEpsilon(y->tail, b, -1);
            x->head = a;
            x->tail = b;
        }
        return x;
    }

private:
    CLexNfaNode& Node(int index) { return mLexer.Node(index); }

    int NewEpsilon() {
        int n = mLexer.AllocNode();
        Node(n).flags = kNfaEpsilon;
        Node(n).character = 0;
        return n;
    }

    void MakeEpsilon(int node, int edge1, int edge2) {
        Node(node).flags |= kNfaEpsilon;
        Node(node).character = 0;
        Node(node).edge1 = edge1;
        Node(node).edge2 = edge2;
    }

    CLexNfaExpr* NewFragment(int head, int tail) {
        CLexNfaExpr* e = &mLexer.Expr(mLexer.AllocExpr());
        e->head = head;
        e->tail = tail;
        return e;
    }

    RegexChar Read() {
        if (*mCursor == '\\') {
            ++mCursor;
            int c = static_cast<unsigned char>(*mCursor);
            if (c == 0) throw LexRegexError{"Regex Syntax Error: Literal '\\' without character"};
            ++mCursor;
            if (c == 'n')
                c = '\n';
            else if (c == 't')
                c = '\t';
            return {c, true};
        }
        int c = static_cast<unsigned char>(*mCursor);
        if (c != 0) ++mCursor;
        return {c, false};
    }

    CLexNfaExpr* CharFragment(int c) {
        if (!mLexer.IsCaseSensitive() && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        mLexer.Alphabet().Add(unsigned(c));
        int a = mLexer.AllocNode();
        int b = mLexer.AllocNode();
        Node(a).character = uint8_t(c);
        Node(a).edge1 = b;
        return NewFragment(a, b);
    }

    CLexNfaExpr* ClassFragment(const LexCharSet& set) {
        mLexer.Alphabet().AddSet(set);
        int a = mLexer.AllocNode();
        int b = mLexer.AllocNode();
        Node(a).flags = kNfaClass;
        Node(a).character = 0;
        Node(a).classSet = set;
        Node(a).edge1 = b;
        return NewFragment(a, b);
    }

    static void AddDot(LexCharSet& set, int last) {
        for (int c = 1; c <= last; ++c)
            if (c != '\n') set.Add(unsigned(c));
    }

    LexCharSet Class() {
        LexCharSet set;
        bool negate = false;
        if (*mCursor == '^') {
            negate = true;
            ++mCursor;
        }
        for (;;) {
            RegexChar r = Read();
            if (r.ch == 0) break;
            if (!r.escaped && r.ch == '.') {
                AddDot(set, 253);
                continue;
            }
            if (!r.escaped && IsIn(kStructureChars, r.ch)) {
                --mCursor;
                if (r.ch == ']') break;
                throw LexRegexError{"Regex Syntax Error: Illegal character in group"};
            }
            int c = r.ch;
            if (*mCursor != '-') {
                set.Add(unsigned(c));
                continue;
            }
            ++mCursor;
            RegexChar e = Read();
            if (e.ch == 0)
                throw LexRegexError{"Regex Syntax Error: '-' found in group without valid ending character"};
            if (!e.escaped && IsIn(kRangeEndForbidden, e.ch))
                throw LexRegexError{"Regex Syntax Error: Non-literal symbol is not a valid group character"};
            for (int x = c; x <= e.ch; ++x)
                set.Add(unsigned(x));
        }
        if (negate) set.Invert();
        return set;
    }

    CLexNfaExpr* Atom() {
        if (*mCursor == '(') {
            ++mCursor;
            CLexNfaExpr* inner = Alternation();
            if (*mCursor != ')') throw LexRegexError{"Regex Syntax Error: Expecting ')'"};
            ++mCursor;
            return inner;
        }
        if (*mCursor == '[') {
            ++mCursor;
            LexCharSet set = Class();
            if (*mCursor != ']') throw LexRegexError{"Regex Syntax Error: Expecting ']'"};
            ++mCursor;
            return ClassFragment(set);
        }
        RegexChar r = Read();
        if (r.ch == 0) return nullptr;
        if (!r.escaped && r.ch == '.') {
            LexCharSet set;
            AddDot(set, 254);
            return ClassFragment(set);
        }
        if (!r.escaped && IsIn(kStructureChars, r.ch)) {
            --mCursor;
            return nullptr;
        }
        return CharFragment(r.ch);
    }

    CLexNfaExpr* Postfix() {
        CLexNfaExpr* x = Atom();
        char m = *mCursor;
        if (m != '*' && m != '+' && m != '?') return x;
        ++mCursor;
        if (x == nullptr) {
            if (m == '*') throw LexRegexError{"Regex Syntax Error: Modifier '*' without expression"};
            if (m == '+') throw LexRegexError{"Regex Syntax Error: Modifier '+' without expression"};
            throw LexRegexError{"Regex Syntax Error: Modifier '?' without expression"};
        }
        int a = NewEpsilon();
        int b = mLexer.AllocNode();
        Node(a).edge1 = x->head;
        if (m == '*') {
            Node(a).edge2 = b;
            MakeEpsilon(x->tail, b, x->head);
        } else if (m == '+') {
            MakeEpsilon(x->tail, b, x->head);
        } else {
            Node(a).edge2 = b;
            MakeEpsilon(x->tail, b, -1);
        }
        x->head = a;
        x->tail = b;
        return x;
    }

    CLexNfaExpr* Concatenation() {
        CLexNfaExpr* x = Postfix();
        if (x == nullptr) return nullptr;
        for (;;) {
            CLexNfaExpr* y = Postfix();
            if (y == nullptr) break;
            MakeEpsilon(x->tail, y->head, -1);
            x->tail = y->tail;
        }
        return x;
    }

    CLexLexer& mLexer;
    const char*& mCursor;
};

} // namespace

CLexNfaExpr* CompileLexRegex(CLexLexer& lexer, const char*& cursor) {
    RegexCompiler compiler(lexer, cursor);
    return compiler.Alternation();
}

} // namespace Quillet
