#pragma once

#include "framework/cfg/CfgMachine.h"
#include "framework/cfg/ICfgCompiler.h"
#include "framework/cfg/ICfgHost.h"
#include "framework/cfg/quillet/LibClient.h"
#include "framework/cfg/quillet/PrsParser.h"

#include <cstdint>
#include <string>

namespace Sorvan {

// A compile error of the configuration compiler; its text is the whole message.
class QuilletException : public Quillet::XLibException {
public:
    explicit QuilletException(std::string message) : mMessage(std::move(message)) {}
    const char* GetText() const override { return mMessage.c_str(); }
    const std::string& GetMessage() const { return mMessage; }

private:
    std::string mMessage;
};

// Static type and assignment target of an expression node.
class CfgAttribute final : public Quillet::IPrsAttr {
public:
    void Release() override { delete this; }

    int32_t mType = CfgType_None;
    CfgSymbol* mSymbol = nullptr;
};

// The library client of the configuration compiler: plain allocation; a fatal
// library error goes to the debug output and ends the process.
class QuilletClient : public Quillet::ILibClient {
public:
    static QuilletClient& Instance();
    void* Alloc(size_t size) override;
    void* Realloc(void* block, size_t size) override;
    void Free(void* block) override;
    void Error(const char* message) override;
};

class CfgCompiler : public ICfgCompiler {
public:
    // The host supplies files and properties; null uses a private CfgPropertyMap.
    static CfgCompiler* Create(ICfgHost* host = nullptr);
    ~CfgCompiler() override;

    ICfgMachine* CompilerCreateMachineFromFile(const std::string& fileName, std::string& errorText) override;
    // The same for a script already in memory; fileName only names it in error texts.
    ICfgMachine* CompilerCreateMachineFromText(const std::string& fileName, const std::string& text,
                                               std::string& errorText);

    // A semantic error deeper than this many nested nodes, so that a long chain of
    // operators cannot exhaust the call stack.
    static constexpr int kMaxNodeDepth = 2000;

private:
    explicit CfgCompiler(ICfgHost& host) : mHost(host) {}

    void EnsureParser();
    void RegisterGrammar();
    static void BlockCommentCallback(Quillet::ILexLexer* lexer, Quillet::LexToken* token);

    void GenerateNode(Quillet::IPrsNode* node);
    void GenerateInner(Quillet::IPrsNode* node);
    void GenerateFunction(Quillet::IPrsNode* node);
    void GenerateCall(Quillet::IPrsNode* node);
    void GenerateReturn(Quillet::IPrsNode* node);
    void DeclareVariables(Quillet::IPrsNode* list, int32_t kind, int32_t type);
    void DeclareParameters(Quillet::IPrsNode* list);
    int GenerateArguments(Quillet::IPrsNode* list);

    [[noreturn]] void SemanticErrorAtToken(const Quillet::LexToken& token, const char* message);
    [[noreturn]] void SemanticErrorAtNode(Quillet::IPrsNode* node, const char* message);
    const Quillet::LexToken& NameToken(Quillet::IPrsNode* leaf, Quillet::IPrsNode* context);

    CfgSymbol* DeclareSymbol(Quillet::IPrsNode* nameLeaf, Quillet::IPrsNode* context, int32_t kind,
                             int32_t type);
    CfgSymbol* DeclareConstant(CfgScope* scope, int32_t type);
    CfgSymbol* FindSymbol(Quillet::IPrsNode* nameLeaf);
    void Load(const CfgSymbol* symbol);
    void Store(const CfgSymbol* symbol);
    void LoadConstant(int32_t type, const std::wstring& text);

    Quillet::IPrsParser* mParser = nullptr;
    std::string mFileName;
    CfgMachine* mMachine = nullptr;
    ICfgHost& mHost;
    int mDepth = 0;
};

} // namespace Sorvan
