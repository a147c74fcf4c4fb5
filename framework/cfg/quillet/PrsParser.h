#pragma once

#include "framework/cfg/quillet/LexLexer.h"

namespace Quillet {

// Data a client hangs on syntax-tree nodes; the node releases it with the tree.
class IPrsAttr {
public:
    virtual void Release() = 0;

protected:
    ~IPrsAttr() = default;
};

class IPrsNode {
public:
    virtual bool Release() = 0;
    virtual int GetType() = 0;
    virtual LexToken* GetToken() = 0;
    virtual IPrsNode* GetParent() = 0;
    virtual int GetChildCount() = 0;
    virtual IPrsNode* GetChild(unsigned position) = 0;
    virtual void SetAttr(IPrsAttr* attr) = 0;
    virtual IPrsAttr* GetAttr() = 0;

protected:
    ~IPrsNode() = default;
};

class IPrsParser {
public:
    virtual bool Release() = 0;
    virtual ILexLexer* GetTerminalLexer() = 0;
    virtual bool RegisterTerminal(const char* name, int tag, int leafType) = 0;
    virtual bool RegisterNonTerminal(const char* ruleName, const char* production, int nodeType) = 0;
    virtual bool Generate() = 0;
    virtual bool SetRuleDisplayName(const char* ruleName, const char* display) = 0;
    virtual IPrsNode* Parse(const char* text, int tabWidth) = 0;
    virtual const char* GetError(int* line, int* column) = 0;

protected:
    ~IPrsParser() = default;
};

// Tag of the end-of-input terminal "!eoi".
constexpr int kPrsEoiTag = int(0xFFFF1234u);
// Leaf type of a quoted keyword or operator kept in the tree with a position.
constexpr int kPrsLiteralLeafType = int(0xFFFF0001u);

IPrsParser* CreateParser();

} // namespace Quillet
