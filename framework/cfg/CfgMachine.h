#pragma once

#include "framework/cfg/CfgValue.h"
#include "framework/cfg/ICfgHost.h"
#include "framework/cfg/ICfgMachine.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sorvan {

class CfgCompiler;
class CfgScope;

enum CfgSymbolKind : int32_t { CfgSymbol_Constant = 1, CfgSymbol_Variable = 2, CfgSymbol_Property = 3 };

enum CfgOp : int32_t {
    CfgOp_Nop,
    CfgOp_End,
    CfgOp_Call,
    CfgOp_Ret,
    CfgOp_Load,
    CfgOp_Store,
    CfgOp_Copy,
    CfgOp_Pop,
    CfgOp_Clear,
    CfgOp_Jmp,
    CfgOp_Jt,
    CfgOp_Jf,
    CfgOp_Inc,
    CfgOp_Dec,
    CfgOp_Neg,
    CfgOp_BNot,
    CfgOp_LNot,
    CfgOp_CastBool,
    CfgOp_CastInt,
    CfgOp_CastFloat,
    CfgOp_CastString,
    CfgOp_Mul,
    CfgOp_Div,
    CfgOp_Mod,
    CfgOp_Add,
    CfgOp_Sub,
    CfgOp_Shl,
    CfgOp_Shr,
    CfgOp_CmpLT,
    CfgOp_CmpGT,
    CfgOp_CmpLE,
    CfgOp_CmpGE,
    CfgOp_CmpEQ,
    CfgOp_CmpNE,
    CfgOp_BAnd,
    CfgOp_BXor,
    CfgOp_BOr,
    CfgOp_Log,
};

// Every declared name and literal is one static symbol for the machine's life.
class CfgSymbol {
public:
    const CfgValue& GetValue() const { return mValue; }
    void SetValue(const CfgValue& value) { mValue = value; }
    // Property symbols mirror the host's map of their current type.
    void ReadProperty(ICfgHost& host);
    void WriteProperty(ICfgHost& host);

    int32_t mKind = CfgSymbol_Variable;
    CfgValue mValue;
    std::string mName;
    int32_t mSlot = 0;
    CfgScope* mScope = nullptr;
};

class CfgScope {
public:
    ~CfgScope();

    CfgCompiler* mCompiler = nullptr;
    std::map<std::string, CfgSymbol*> mNames;
    std::vector<CfgSymbol*> mSymbols; // owned
    int32_t mConstantCount = 0;
    int32_t mEntry = 0;
    CfgScope* mParent = nullptr;
    int32_t mIndex = 0;
    bool mIsFunction = false;
    std::vector<CfgSymbol*> mParameters;
    int32_t mReturnType = CfgType_None;
};

class CfgMachine : public ICfgMachine {
public:
    // Calls nested deeper than this end the run with false.
    static constexpr size_t kMaxCallDepth = 10000;
    // A string value longer than this (in characters) ends the run with false, so that a script
    // doubling a string in a loop cannot exhaust memory.
    static constexpr size_t kMaxStringLength = size_t(1) << 20;

    CfgMachine(CfgCompiler* compiler, ICfgHost& host);
    ~CfgMachine() override;

    bool MachineCallFunction(const char* name, CfgValue* result) override;
    bool MachineDumpCode(const std::string& fileName) override;

    // Runs from the scope's entry; false when cut off by the call-depth or string-length limit.
    bool Execute(CfgScope* scope, CfgValue* result);
    // The listing MachineDumpCode writes.
    std::string DumpCode() const;

    // Compile-time operations on the machine under construction.
    void Emit(int32_t word);
    int32_t EmitPlaceholder();
    void PatchAddress(int32_t address);
    CfgScope* OpenScope(bool isFunction);
    void CloseScope();
    CfgScope* NewScope(bool isFunction);

    CfgCompiler* mCompiler;
    std::vector<CfgScope*> mScopes;
    bool mNoEmit = false;
    std::map<std::string, CfgScope*> mFunctions;
    CfgScope* mGlobalScope = nullptr;
    CfgScope* mCurrentScope = nullptr;
    std::vector<int32_t> mCode;
    ICfgHost& mHost;

private:
    CfgSymbol* SymbolAt(int32_t scope, int32_t slot) const;
};

} // namespace Sorvan
