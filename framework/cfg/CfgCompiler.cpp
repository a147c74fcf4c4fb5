#include "framework/cfg/CfgCompiler.h"

#include "framework/cfg/CfgPropertyMap.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Sorvan {

using Quillet::ILexLexer;
using Quillet::IPrsNode;
using Quillet::LexToken;

namespace {

// Terminal tags and tree node types of the script language.
enum : int {
    kTagIdentifier = 1,
    kTagString = 2,
    kTagCharacter = 3,
    kTagFloat = 4,
    kTagDecInteger = 5,
    kTagHexInteger = 6,
    kTagBlockComment = 9,
};

enum : int {
    kNodeIdentifier = 1,
    kNodeString = 2,
    kNodeCharacter = 3,
    kNodeFloat = 4,
    kNodeDecInteger = 5,
    kNodeHexInteger = 6,
    kNodeList = 7,
    kNodeEmpty = 8,
    kNodeExpression = 9,
    kNodeBlock = 10,
    kNodeIf = 11,
    kNodeVar = 12,
    kNodeProperty = 13,
    kNodeDeclarator = 14,
    kNodeTypeBool = 15,
    kNodeTypeString = 18,
    kNodeFunction = 19,
    kNodeParameter = 20,
    kNodePostInc = 21,
    kNodePostDec = 22,
    kNodePreInc = 23,
    kNodePreDec = 24,
    kNodeNeg = 25,
    kNodeBNot = 26,
    kNodeLNot = 27,
    kNodeCast = 28,
    kNodeMul = 29,
    kNodeDiv = 30,
    kNodeMod = 31,
    kNodeAdd = 32,
    kNodeSub = 33,
    kNodeShl = 34,
    kNodeShr = 35,
    kNodeLT = 36,
    kNodeGT = 37,
    kNodeLE = 38,
    kNodeGE = 39,
    kNodeEQ = 40,
    kNodeNE = 41,
    kNodeBAnd = 42,
    kNodeBXor = 43,
    kNodeBOr = 44,
    kNodeLAnd = 45,
    kNodeLOr = 46,
    kNodeAssign = 47,
    kNodeLog = 58,
    kNodeCall = 59,
    kNodeArgument = 60,
    kNodeReturn = 61,
};

struct Production {
    const char* rule;
    const char* text;
    int nodeType;
};

// Productions 2 and onwards; "start" is registered first, before the token rules.
const Production kProductions[] = {
    {"integer", "DECINTEGER", 0},
    {"integer", "HEXINTEGER", 0},
    {"integer", "CHARACTER", 0},
    {"statement_list", "statement", 0},
    {"statement_list", "statement_list:1 statement:2", 7},
    {"statement", "declaration_statement", 0},
    {"statement", "compound_statement", 0},
    {"statement", "expression_statement", 0},
    {"statement", "selection_statement", 0},
    {"statement", "log_statement", 0},
    {"statement", "return_statement", 0},
    {"log_statement", "\"log\" '(' expr:1 ')' ';'", 58},
    {"return_statement", "\"return\":0 ';'", 61},
    {"return_statement", "\"return\" expr:1 ';'", 61},
    {"declaration_statement", "var_decl:1 ';'", 0},
    {"declaration_statement", "func_decl:1", 0},
    {"compound_statement", "'{':0 '}'", 8},
    {"compound_statement", "'{' statement_list:1 '}'", 10},
    {"expression_statement", "';':0", 8},
    {"expression_statement", "expr:1 ';'", 9},
    {"selection_statement", "\"if\" '(' expr:1 ')' statement:2", 11},
    {"selection_statement", "\"if\" '(' expr:1 ')' statement:2 \"else\" statement:3", 11},
    {"var_decl", "\"var\" var_type:1 var_decl_ident_list:2", 12},
    {"var_decl", "\"property\" var_type:1 var_decl_ident_list:2", 13},
    {"var_decl_ident_list", "var_decl_ident", 0},
    {"var_decl_ident_list", "var_decl_ident_list:1 ',' var_decl_ident:2", 7},
    {"var_decl_ident", "IDENTIFIER:1", 14},
    {"var_decl_ident", "IDENTIFIER:1 '=' constant_expr:2", 14},
    {"func_decl", "\"function\" IDENTIFIER:1 '{' '}'", 19},
    {"func_decl", "\"function\" IDENTIFIER:1 '{' statement_list:2 '}'", 19},
    {"func_decl", "\"function\" '(' var_type:3 ')' IDENTIFIER:1 '{' '}'", 19},
    {"func_decl", "\"function\" '(' var_type:3 ')' IDENTIFIER:1 '{' statement_list:2 '}'", 19},
    {"func_decl", "\"function\" IDENTIFIER:1 '(' func_decl_arg_list:4 ')' '{' '}'", 19},
    {"func_decl", "\"function\" IDENTIFIER:1 '(' func_decl_arg_list:4 ')' '{' statement_list:2 '}'", 19},
    {"func_decl", "\"function\" '(' var_type:3 ')' IDENTIFIER:1 '(' func_decl_arg_list:4 ')' '{' '}'", 19},
    {"func_decl",
     "\"function\" '(' var_type:3 ')' IDENTIFIER:1 '(' func_decl_arg_list:4 ')' '{' statement_list:2 '}'",
     19},
    {"func_decl_arg_list", "func_decl_arg", 0},
    {"func_decl_arg_list", "func_decl_arg_list:1 ',' func_decl_arg:2", 7},
    {"func_decl_arg", "var_type:1 IDENTIFIER:2", 20},
    {"var_type", "var_type_specifier", 0},
    {"var_type_specifier", "\"bool\":0", 15},
    {"var_type_specifier", "\"int\":0", 16},
    {"var_type_specifier", "\"float\":0", 17},
    {"var_type_specifier", "\"string\":0", 18},
    {"primary_expr", "integer", 0},
    {"primary_expr", "FLOAT", 0},
    {"primary_expr", "STRING", 0},
    {"primary_expr", "IDENTIFIER", 0},
    {"primary_expr", "'(' expr:1 ')'", 0},
    {"postfix_expr", "primary_expr", 0},
    {"postfix_expr", "\"call\" IDENTIFIER:1 '(' ')'", 59},
    {"postfix_expr", "\"call\" IDENTIFIER:1 '(' argument_expr_list:2 ')'", 59},
    {"postfix_expr", "postfix_expr:1 \"++\"", 21},
    {"postfix_expr", "postfix_expr:1 \"--\"", 22},
    {"argument_expr_list", "argument_expr", 0},
    {"argument_expr_list", "argument_expr_list:1 ',' argument_expr:2", 7},
    {"argument_expr", "mov_expr", 60},
    {"unary_expr", "postfix_expr", 0},
    {"unary_expr", "\"++\" unary_expr:1", 23},
    {"unary_expr", "\"--\" unary_expr:1", 24},
    {"unary_expr", "'-' cast_expr:1", 25},
    {"unary_expr", "'~' cast_expr:1", 26},
    {"unary_expr", "'!' cast_expr:1", 27},
    {"cast_expr", "unary_expr", 0},
    {"cast_expr", "\"cast\" '<' var_type:1 '>' '(' cast_expr:2 ')'", 28},
    {"mul_expr", "cast_expr", 0},
    {"mul_expr", "mul_expr:1 '*' cast_expr:2", 29},
    {"mul_expr", "mul_expr:1 '/' cast_expr:2", 30},
    {"mul_expr", "mul_expr:1 '%' cast_expr:2", 31},
    {"add_expr", "mul_expr", 0},
    {"add_expr", "add_expr:1 '+' mul_expr:2", 32},
    {"add_expr", "add_expr:1 '-' mul_expr:2", 33},
    {"shift_expr", "add_expr", 0},
    {"shift_expr", "shift_expr:1 \"<<\" add_expr:2", 34},
    {"shift_expr", "shift_expr:1 \">>\" add_expr:2", 35},
    {"rel_expr", "shift_expr", 0},
    {"rel_expr", "rel_expr:1 '<' shift_expr:2", 36},
    {"rel_expr", "rel_expr:1 '>' shift_expr:2", 37},
    {"rel_expr", "rel_expr:1 \"<=\" shift_expr:2", 38},
    {"rel_expr", "rel_expr:1 \">=\" shift_expr:2", 39},
    {"equal_expr", "rel_expr", 0},
    {"equal_expr", "equal_expr:1 \"==\" rel_expr:2", 40},
    {"equal_expr", "equal_expr:1 \"!=\" rel_expr:2", 41},
    {"band_expr", "equal_expr", 0},
    {"band_expr", "band_expr:1 '&' equal_expr:2", 42},
    {"bxor_expr", "band_expr", 0},
    {"bxor_expr", "bxor_expr:1 '^' band_expr:2", 43},
    {"bor_expr", "bxor_expr", 0},
    {"bor_expr", "bor_expr:1 '|' bxor_expr:2", 44},
    {"land_expr", "bor_expr", 0},
    {"land_expr", "land_expr:1 \"&&\" bor_expr:2", 45},
    {"lor_expr", "land_expr", 0},
    {"lor_expr", "lor_expr:1 \"||\" land_expr:2", 46},
    {"question_expr", "lor_expr", 0},
    {"constant_expr", "question_expr", 0},
    {"mov_expr", "question_expr", 0},
    {"mov_expr", "unary_expr:1 '=' mov_expr:2", 47},
    {"expr", "mov_expr", 0},
};

IPrsNode* Child(IPrsNode* node, int position) {
    return node->GetChild(unsigned(position - 1));
}

CfgAttribute* AttrOf(IPrsNode* node) {
    return node != nullptr ? static_cast<CfgAttribute*>(node->GetAttr()) : nullptr;
}
int32_t TypeOf(IPrsNode* node) {
    CfgAttribute* a = AttrOf(node);
    return a != nullptr ? a->mType : CfgType_None;
}
CfgSymbol* SymbolOf(IPrsNode* node) {
    CfgAttribute* a = AttrOf(node);
    return a != nullptr ? a->mSymbol : nullptr;
}
void Attach(IPrsNode* node, int32_t type, CfgSymbol* symbol) {
    CfgAttribute* a = AttrOf(node);
    if (a == nullptr) {
        a = new CfgAttribute();
        node->SetAttr(a);
    }
    a->mType = type;
    a->mSymbol = symbol;
}

// Node types 15 to 18 name bool, int, float and string.
int32_t TypeNamed(IPrsNode* node) {
    if (node == nullptr) return CfgType_None;
    int t = node->GetType();
    return (t >= kNodeTypeBool && t <= kNodeTypeString) ? int32_t(t - kNodeTypeBool + CfgType_Bool)
                                                        : CfgType_None;
}

std::string TokenText(const LexToken& token) {
    return std::string(token.text, size_t(token.length));
}

// The items of a left-recursive list in source order, without recursion.
void CollectList(IPrsNode* node, std::vector<IPrsNode*>& items) {
    items.clear();
    while (node != nullptr && node->GetType() == kNodeList) {
        items.push_back(Child(node, 2));
        node = Child(node, 1);
    }
    items.push_back(node);
    std::reverse(items.begin(), items.end());
}

// Depth-first, the node's own token first.
const LexToken* FirstToken(IPrsNode* root) {
    std::vector<IPrsNode*> pending{root};
    while (!pending.empty()) {
        IPrsNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr) continue;
        if (const LexToken* t = node->GetToken()) return t;
        for (int i = node->GetChildCount(); i > 0; --i)
            pending.push_back(node->GetChild(unsigned(i - 1)));
    }
    return nullptr;
}

CfgPropertyMap& DefaultHost() {
    static CfgPropertyMap host;
    return host;
}

} // namespace

QuilletClient& QuilletClient::Instance() {
    static QuilletClient client;
    return client;
}

void* QuilletClient::Alloc(size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) Error("Out of memory");
    return block;
}

void* QuilletClient::Realloc(void* block, size_t size) {
    void* moved = std::realloc(block, size);
    if (moved == nullptr) Error("Out of memory");
    return moved;
}

void QuilletClient::Free(void* block) {
    if (block != nullptr) std::free(block);
}

void QuilletClient::Error(const char* message) {
    // Only a broken grammar or exhausted memory gets here; neither can be recovered.
    DebugPrint("Quillet Error: %s\n", message);
    std::exit(1);
}

CfgCompiler* CfgCompiler::Create(ICfgHost* host) {
    return new CfgCompiler(host != nullptr ? *host : DefaultHost());
}

CfgCompiler::~CfgCompiler() {
    if (mParser != nullptr) mParser->Release();
}

void CfgCompiler::EnsureParser() {
    if (mParser != nullptr) return;
    Quillet::SetLibClient(&QuilletClient::Instance());
    mParser = Quillet::CreateParser();
    RegisterGrammar();
    mParser->Generate();
}

void CfgCompiler::RegisterGrammar() {
    mParser->RegisterNonTerminal("start", "statement_list", 0);
    ILexLexer* lexer = mParser->GetTerminalLexer();
    lexer->SetCaseSensitive(true);
    lexer->SetPriority(0);
    lexer->RegisterToken(0, ".");
    lexer->SetPriority(1);
    lexer->RegisterToken(0, lexer->GetStandardRegex(1));
    lexer->RegisterToken(0, lexer->GetStandardRegex(2));
    lexer->RegisterToken(kTagBlockComment, lexer->GetStandardRegex(3));
    lexer->SetTokenCallback(kTagBlockComment, &CfgCompiler::BlockCommentCallback);
    lexer->RegisterToken(kTagIdentifier, lexer->GetStandardRegex(4));
    lexer->RegisterToken(kTagString, lexer->GetStandardRegex(10));
    lexer->RegisterToken(kTagFloat, lexer->GetStandardRegex(9));
    lexer->RegisterToken(kTagDecInteger, lexer->GetStandardRegex(5));
    lexer->RegisterToken(kTagHexInteger, lexer->GetStandardRegex(6));
    lexer->RegisterToken(kTagCharacter, lexer->GetStandardRegex(11));

    mParser->RegisterTerminal("IDENTIFIER", kTagIdentifier, kNodeIdentifier);
    mParser->RegisterTerminal("STRING", kTagString, kNodeString);
    mParser->RegisterTerminal("FLOAT", kTagFloat, kNodeFloat);
    mParser->RegisterTerminal("DECINTEGER", kTagDecInteger, kNodeDecInteger);
    mParser->RegisterTerminal("HEXINTEGER", kTagHexInteger, kNodeHexInteger);
    mParser->RegisterTerminal("CHARACTER", kTagCharacter, kNodeCharacter);

    for (const Production& p : kProductions)
        mParser->RegisterNonTerminal(p.rule, p.text, p.nodeType);
}

void CfgCompiler::BlockCommentCallback(ILexLexer* lexer, LexToken* token) {
    for (;;) {
        int c = lexer->NextChar(true);
        if (c == 0) throw QuilletException("Found block comment without terminating \"*/\"");
        if (c == '*' && lexer->NextChar(false) == '/') {
            lexer->NextChar(true);
            token->tag = 0;
            return;
        }
    }
}

ICfgMachine* CfgCompiler::CompilerCreateMachineFromFile(const std::string& fileName, std::string& errorText) {
    EnsureParser();
    errorText.clear();
    std::string bytes;
    if (!mHost.ReadFile(fileName, bytes)) return nullptr;
    return CompilerCreateMachineFromText(fileName, bytes, errorText);
}

ICfgMachine* CfgCompiler::CompilerCreateMachineFromText(const std::string& fileName, const std::string& bytes,
                                                        std::string& errorText) {
    EnsureParser();
    errorText.clear();
    // The scanner stops at the first zero byte, as at the end of the text.
    std::string text = bytes;
    IPrsNode* root = mParser->Parse(text.c_str(), 4);
    if (root == nullptr) {
        int line = 0, column = 0;
        const char* message = mParser->GetError(&line, &column);
        errorText = FormatString("%s(%d) : syntax error(%d) : %s", fileName.c_str(), line, column, message);
        return nullptr;
    }
    mFileName = fileName;
    mMachine = new CfgMachine(this, mHost);
    mDepth = 0;
    CfgMachine* done = nullptr;
    try {
        GenerateNode(root);
        mMachine->Emit(CfgOp_End);
        mMachine->mCurrentScope = nullptr;
        done = mMachine;
    } catch (const QuilletException& e) {
        errorText = e.GetMessage();
        delete mMachine;
    }
    mMachine = nullptr;
    root->Release();
    return done;
}

void CfgCompiler::SemanticErrorAtToken(const LexToken& token, const char* message) {
    throw QuilletException(FormatString("%s(%d) : semantic error(%d) : \"%.*s\" : %s", mFileName.c_str(),
                                        token.line + 1, token.column + 1, token.length, token.text, message));
}

void CfgCompiler::SemanticErrorAtNode(IPrsNode* node, const char* message) {
    const LexToken* token = nullptr;
    for (IPrsNode* at = node; at != nullptr && token == nullptr; at = at->GetParent())
        token = FirstToken(at);
    const int line = token != nullptr ? token->line + 1 : 0;
    const int column = token != nullptr ? token->column + 1 : 0;
    throw QuilletException(
        FormatString("%s(%d) : semantic error(%d) : %s", mFileName.c_str(), line, column, message));
}

const LexToken& CfgCompiler::NameToken(IPrsNode* leaf, IPrsNode* context) {
    const LexToken* token = leaf != nullptr ? leaf->GetToken() : nullptr;
    if (token == nullptr) SemanticErrorAtNode(context, "Unrecognized symbol");
    return *token;
}

CfgSymbol* CfgCompiler::DeclareSymbol(IPrsNode* nameLeaf, IPrsNode* context, int32_t kind, int32_t type) {
    const LexToken& token = NameToken(nameLeaf, context);
    std::string name = TokenText(token);
    CfgScope* scope = mMachine->mCurrentScope;
    for (CfgScope* s = scope; s != nullptr; s = s->mParent)
        if (s->mNames.count(name) != 0) SemanticErrorAtToken(token, "Duplicate symbol");
    auto* symbol = new CfgSymbol();
    symbol->mKind = kind;
    symbol->mValue.SetType(type);
    symbol->mName = name;
    symbol->mSlot = int32_t(scope->mSymbols.size());
    symbol->mScope = scope;
    scope->mSymbols.push_back(symbol);
    scope->mNames[name] = symbol;
    return symbol;
}

CfgSymbol* CfgCompiler::DeclareConstant(CfgScope* scope, int32_t type) {
    auto* symbol = new CfgSymbol();
    symbol->mKind = CfgSymbol_Constant;
    symbol->mValue.SetType(type);
    symbol->mName = FormatString("$T%d", scope->mConstantCount + 1);
    ++scope->mConstantCount;
    symbol->mSlot = int32_t(scope->mSymbols.size());
    symbol->mScope = scope;
    scope->mSymbols.push_back(symbol);
    return symbol;
}

CfgSymbol* CfgCompiler::FindSymbol(IPrsNode* nameLeaf) {
    const LexToken& token = NameToken(nameLeaf, nameLeaf);
    std::string name = TokenText(token);
    for (CfgScope* s = mMachine->mCurrentScope; s != nullptr; s = s->mParent) {
        auto it = s->mNames.find(name);
        if (it != s->mNames.end()) return it->second;
    }
    SemanticErrorAtToken(token, "Unrecognized symbol");
}

void CfgCompiler::Load(const CfgSymbol* symbol) {
    mMachine->Emit(CfgOp_Load);
    mMachine->Emit(symbol->mScope->mIndex);
    mMachine->Emit(symbol->mSlot);
}

void CfgCompiler::Store(const CfgSymbol* symbol) {
    mMachine->Emit(CfgOp_Store);
    mMachine->Emit(symbol->mScope->mIndex);
    mMachine->Emit(symbol->mSlot);
}

void CfgCompiler::LoadConstant(int32_t type, const std::wstring& text) {
    CfgSymbol* constant = DeclareConstant(mMachine->mCurrentScope, type);
    constant->mValue.SetFromString(text);
    Load(constant);
}

void CfgCompiler::GenerateNode(IPrsNode* node) {
    if (node == nullptr) return;
    if (node->GetType() == kNodeList) {
        std::vector<IPrsNode*> items;
        CollectList(node, items);
        for (IPrsNode* item : items)
            GenerateNode(item);
        return;
    }
    // The walk recurses once per nested node: a long enough chain of operators would overflow the stack.
    if (mDepth >= kMaxNodeDepth) SemanticErrorAtNode(node, "Expression nesting too deep");
    ++mDepth;
    GenerateInner(node);
    --mDepth;
}

void CfgCompiler::GenerateInner(IPrsNode* node) {
    CfgMachine& m = *mMachine;
    const int type = node->GetType();
    IPrsNode* c1 = Child(node, 1);
    IPrsNode* c2 = Child(node, 2);
    IPrsNode* c3 = Child(node, 3);
    switch (type) {
    case kNodeIdentifier: {
        const LexToken& token = NameToken(node, node);
        std::string text = TokenText(token);
        if (text == "true" || text == "false") {
            LoadConstant(CfgType_Bool, StringToWString(text));
            Attach(node, CfgType_Bool, nullptr);
        } else {
            CfgSymbol* symbol = FindSymbol(node);
            Load(symbol);
            Attach(node, symbol->GetValue().mType, symbol);
        }
        break;
    }
    case kNodeString: {
        const LexToken& token = NameToken(node, node);
        std::string text =
            token.length >= 2 ? std::string(token.text + 1, size_t(token.length - 2)) : std::string();
        LoadConstant(CfgType_String, StringToWString(text));
        Attach(node, CfgType_String, nullptr);
        break;
    }
    case kNodeCharacter: {
        const LexToken& token = NameToken(node, node);
        CfgSymbol* constant = DeclareConstant(m.mCurrentScope, CfgType_Int);
        constant->mValue.SetInt(token.length >= 2 ? int32_t(static_cast<signed char>(token.text[1])) : 0);
        Load(constant);
        Attach(node, CfgType_Int, nullptr);
        break;
    }
    case kNodeFloat:
        LoadConstant(CfgType_Float, StringToWString(TokenText(NameToken(node, node))));
        Attach(node, CfgType_Float, nullptr);
        break;
    case kNodeDecInteger:
    case kNodeHexInteger:
        LoadConstant(CfgType_Int, StringToWString(TokenText(NameToken(node, node))));
        Attach(node, CfgType_Int, nullptr);
        break;
    case kNodeEmpty:
        m.Emit(CfgOp_Nop);
        break;
    case kNodeExpression:
        GenerateNode(c1);
        m.Emit(CfgOp_Pop);
        break;
    case kNodeBlock:
        m.OpenScope(false);
        GenerateNode(c1);
        m.CloseScope();
        break;
    case kNodeIf: {
        GenerateNode(c1);
        m.Emit(CfgOp_Jf);
        int32_t p = m.EmitPlaceholder();
        GenerateNode(c2);
        if (c3 == nullptr) {
            m.PatchAddress(p);
        } else {
            m.Emit(CfgOp_Jmp);
            int32_t q = m.EmitPlaceholder();
            m.PatchAddress(p);
            GenerateNode(c3);
            m.PatchAddress(q);
        }
        break;
    }
    case kNodeVar:
    case kNodeProperty:
        DeclareVariables(c2, type == kNodeVar ? CfgSymbol_Variable : CfgSymbol_Property, TypeNamed(c1));
        break;
    case kNodeFunction:
        GenerateFunction(node);
        break;
    case kNodePostInc:
    case kNodePostDec:
    case kNodePreInc:
    case kNodePreDec: {
        GenerateNode(c1);
        const int32_t t = TypeOf(c1);
        if (t != CfgType_Int && t != CfgType_Float)
            SemanticErrorAtNode(node, "operator '++' and '--' can only be used with int and float types");
        CfgSymbol* x = SymbolOf(c1);
        if (x == nullptr)
            SemanticErrorAtNode(node, "operator '++' and '--' cannot be used with read-only expressions");
        const bool increment = type == kNodePostInc || type == kNodePreInc;
        if (type == kNodePostInc || type == kNodePostDec) {
            Load(x);
            m.Emit(increment ? CfgOp_Inc : CfgOp_Dec);
            Store(x);
            m.Emit(CfgOp_Pop);
        } else {
            m.Emit(increment ? CfgOp_Inc : CfgOp_Dec);
            Store(x);
        }
        Attach(node, t, x);
        break;
    }
    case kNodeNeg: {
        GenerateNode(c1);
        const int32_t t = TypeOf(c1);
        if (t != CfgType_Int && t != CfgType_Float)
            SemanticErrorAtNode(node, "operator '-' can only be used with int and float types");
        m.Emit(CfgOp_Neg);
        Attach(node, t, nullptr);
        break;
    }
    case kNodeBNot:
        GenerateNode(c1);
        if (TypeOf(c1) != CfgType_Int)
            SemanticErrorAtNode(node, "operator '~' can only be used with int types");
        m.Emit(CfgOp_BNot);
        Attach(node, CfgType_Int, nullptr);
        break;
    case kNodeLNot: {
        GenerateNode(c1);
        const int32_t t = TypeOf(c1);
        if (t != CfgType_Int && t != CfgType_Bool)
            SemanticErrorAtNode(node, "operator '!' can only be used with int and bool types");
        m.Emit(CfgOp_LNot);
        Attach(node, t, nullptr);
        break;
    }
    case kNodeCast: {
        const int32_t t = TypeNamed(c1);
        GenerateNode(c2);
        if (t != CfgType_None) m.Emit(CfgOp_CastBool + (t - CfgType_Bool));
        Attach(node, t, nullptr);
        break;
    }
    case kNodeMul:
    case kNodeDiv:
    case kNodeMod:
    case kNodeAdd:
    case kNodeSub: {
        GenerateNode(c1);
        GenerateNode(c2);
        const int32_t t = std::max(TypeOf(c1), TypeOf(c2));
        if (type == kNodeAdd) {
            if (t != CfgType_Int && t != CfgType_Float && t != CfgType_String)
                SemanticErrorAtNode(node, "operators '+' can only be used with int, float, and string types");
        } else if (t != CfgType_Int && t != CfgType_Float) {
            SemanticErrorAtNode(node,
                                "operators '*', '/', '%', and '-' can only be used with int and float types");
        }
        static const int32_t kOps[] = {CfgOp_Mul, CfgOp_Div, CfgOp_Mod, CfgOp_Add, CfgOp_Sub};
        m.Emit(kOps[type - kNodeMul]);
        Attach(node, t, nullptr);
        break;
    }
    case kNodeShl:
    case kNodeShr:
    case kNodeBAnd:
    case kNodeBXor:
    case kNodeBOr: {
        GenerateNode(c1);
        GenerateNode(c2);
        if (std::max(TypeOf(c1), TypeOf(c2)) != CfgType_Int)
            SemanticErrorAtNode(node,
                                "operators '<<', '>>', '&', '^', and '|' can only be used with int types");
        int32_t op = type == kNodeShl    ? CfgOp_Shl
                     : type == kNodeShr  ? CfgOp_Shr
                     : type == kNodeBAnd ? CfgOp_BAnd
                     : type == kNodeBXor ? CfgOp_BXor
                                         : CfgOp_BOr;
        m.Emit(op);
        Attach(node, CfgType_Int, nullptr);
        break;
    }
    case kNodeLT:
    case kNodeGT:
    case kNodeLE:
    case kNodeGE:
    case kNodeEQ:
    case kNodeNE: {
        GenerateNode(c1);
        GenerateNode(c2);
        const int32_t t = std::max(TypeOf(c1), TypeOf(c2));
        if (type <= kNodeGE && t != CfgType_Int && t != CfgType_Float)
            SemanticErrorAtNode(
                node, "operators '<', '>', <=', and '>=' can only be used with int and float types");
        m.Emit(CfgOp_CmpLT + (type - kNodeLT));
        Attach(node, CfgType_Bool, nullptr);
        break;
    }
    case kNodeLAnd:
    case kNodeLOr: {
        GenerateNode(c1);
        m.Emit(CfgOp_Copy);
        m.Emit(type == kNodeLAnd ? CfgOp_Jf : CfgOp_Jt);
        int32_t p = m.EmitPlaceholder();
        m.Emit(CfgOp_Pop);
        GenerateNode(c2);
        m.PatchAddress(p);
        Attach(node, CfgType_Bool, nullptr);
        break;
    }
    case kNodeAssign: {
        const bool plainName = c1 != nullptr && c1->GetType() == kNodeIdentifier;
        const bool previous = m.mNoEmit;
        if (plainName) m.mNoEmit = true;
        GenerateNode(c1);
        m.mNoEmit = previous;
        CfgSymbol* target = SymbolOf(c1);
        if (target == nullptr)
            SemanticErrorAtNode(node,
                                "operator '=' cannot be used with read-only expressions on the left side");
        GenerateNode(c2);
        Store(target);
        Attach(node, TypeOf(c1), target);
        break;
    }
    case kNodeLog:
        GenerateNode(c1);
        m.Emit(CfgOp_Log);
        break;
    case kNodeCall:
        GenerateCall(node);
        break;
    case kNodeReturn:
        GenerateReturn(node);
        break;
    default:
        break; // declarators, types, parameters and arguments belong to their parents
    }
}

void CfgCompiler::GenerateFunction(IPrsNode* node) {
    CfgMachine& m = *mMachine;
    const LexToken& token = NameToken(Child(node, 1), node);
    std::string name = TokenText(token);
    if (m.mFunctions.count(name) != 0) SemanticErrorAtToken(token, "Duplicate function");
    CfgScope* scope = m.OpenScope(true);
    m.mFunctions[name] = scope;
    scope->mReturnType = TypeNamed(Child(node, 3));
    if (IPrsNode* parameters = Child(node, 4)) DeclareParameters(parameters);
    m.Emit(CfgOp_Jmp);
    int32_t p = m.EmitPlaceholder();
    scope->mEntry = int32_t(m.mCode.size());
    for (auto it = scope->mParameters.rbegin(); it != scope->mParameters.rend(); ++it) {
        Store(*it);
        m.Emit(CfgOp_Pop);
    }
    if (IPrsNode* body = Child(node, 2))
        GenerateNode(body);
    else
        m.Emit(CfgOp_Nop);
    CfgSymbol* falseValue = DeclareConstant(scope, CfgType_Bool);
    Load(falseValue);
    m.Emit(CfgOp_Ret);
    m.CloseScope();
    m.PatchAddress(p);
}

void CfgCompiler::GenerateCall(IPrsNode* node) {
    CfgMachine& m = *mMachine;
    IPrsNode* nameLeaf = Child(node, 1);
    const LexToken& token = NameToken(nameLeaf, node);
    auto it = m.mFunctions.find(TokenText(token));
    if (it == m.mFunctions.end()) SemanticErrorAtToken(token, "Unrecognized function");
    CfgScope* function = it->second;
    IPrsNode* arguments = Child(node, 2);
    const int count = arguments != nullptr ? GenerateArguments(arguments) : 0;
    const int expected = int(function->mParameters.size());
    if (count != expected)
        SemanticErrorAtToken(token,
                             FormatString("Found %d call arguments, expected %d", count, expected).c_str());
    m.Emit(CfgOp_Call);
    m.Emit(function->mEntry);
    Attach(node, function->mReturnType, nullptr);
}

void CfgCompiler::GenerateReturn(IPrsNode* node) {
    CfgMachine& m = *mMachine;
    CfgScope* function = m.mCurrentScope;
    while (function->mParent != nullptr && !function->mIsFunction)
        function = function->mParent;
    IPrsNode* value = Child(node, 1);
    if (value != nullptr) {
        if (function->mReturnType == CfgType_None)
            SemanticErrorAtNode(node, "Return expression not expected for this function");
        GenerateNode(value);
    } else {
        if (function->mReturnType != CfgType_None)
            SemanticErrorAtNode(node, "Return expression expected for this function");
        Load(DeclareConstant(function, CfgType_Bool));
    }
    m.Emit(CfgOp_Ret);
}

void CfgCompiler::DeclareVariables(IPrsNode* list, int32_t kind, int32_t type) {
    std::vector<IPrsNode*> items;
    CollectList(list, items);
    for (IPrsNode* declarator : items) {
        if (declarator == nullptr || declarator->GetType() != kNodeDeclarator) continue;
        CfgSymbol* symbol = DeclareSymbol(Child(declarator, 1), declarator, kind, type);
        if (IPrsNode* initialiser = Child(declarator, 2)) {
            GenerateNode(initialiser);
            Store(symbol);
            mMachine->Emit(CfgOp_Pop);
        }
    }
}

void CfgCompiler::DeclareParameters(IPrsNode* list) {
    std::vector<IPrsNode*> items;
    CollectList(list, items);
    for (IPrsNode* parameter : items) {
        if (parameter == nullptr || parameter->GetType() != kNodeParameter) continue;
        CfgSymbol* symbol =
            DeclareSymbol(Child(parameter, 2), parameter, CfgSymbol_Variable, TypeNamed(Child(parameter, 1)));
        mMachine->mCurrentScope->mParameters.push_back(symbol);
    }
}

int CfgCompiler::GenerateArguments(IPrsNode* list) {
    std::vector<IPrsNode*> items;
    CollectList(list, items);
    int count = 0;
    for (IPrsNode* argument : items) {
        if (argument == nullptr || argument->GetType() != kNodeArgument) continue;
        GenerateNode(Child(argument, 1));
        ++count;
    }
    return count;
}

} // namespace Sorvan
