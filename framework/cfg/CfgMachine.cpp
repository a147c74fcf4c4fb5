#include "framework/cfg/CfgMachine.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Sorvan {

void CfgSymbol::ReadProperty(ICfgHost& host) {
    switch (mValue.mType) {
    case CfgType_Bool:
        mValue.SetBool(host.GetBoolean(mName, false));
        break;
    case CfgType_Int:
        mValue.SetInt(host.GetInteger(mName));
        break;
    case CfgType_Float:
        mValue.SetDouble(host.GetDouble(mName, 0.0));
        break;
    case CfgType_String:
        mValue.SetFromString(host.GetString(mName, L""));
        break;
    default:
        break;
    }
}

void CfgSymbol::WriteProperty(ICfgHost& host) {
    switch (mValue.mType) {
    case CfgType_Bool:
        host.SetBoolean(mName, mValue.ToBool());
        break;
    case CfgType_Int:
        host.SetInteger(mName, mValue.ToInt());
        break;
    case CfgType_Float:
        host.SetDouble(mName, mValue.ToDouble());
        break;
    case CfgType_String:
        host.SetString(mName, mValue.ToString());
        break;
    default:
        break;
    }
}

CfgScope::~CfgScope() {
    for (CfgSymbol* symbol : mSymbols)
        delete symbol;
}

CfgMachine::CfgMachine(CfgCompiler* compiler, ICfgHost& host) : mCompiler(compiler), mHost(host) {
    mGlobalScope = NewScope(false);
    mCurrentScope = mGlobalScope;
}

CfgMachine::~CfgMachine() {
    for (CfgScope* scope : mScopes)
        delete scope;
}

CfgScope* CfgMachine::NewScope(bool isFunction) {
    auto* scope = new CfgScope();
    scope->mCompiler = mCompiler;
    scope->mParent = mCurrentScope;
    scope->mIndex = int32_t(mScopes.size());
    scope->mIsFunction = isFunction;
    mScopes.push_back(scope);
    return scope;
}

CfgScope* CfgMachine::OpenScope(bool isFunction) {
    mCurrentScope = NewScope(isFunction);
    return mCurrentScope;
}

void CfgMachine::CloseScope() {
    if (mCurrentScope != nullptr && mCurrentScope->mParent != nullptr) mCurrentScope = mCurrentScope->mParent;
}

void CfgMachine::Emit(int32_t word) {
    if (!mNoEmit) mCode.push_back(word);
}

int32_t CfgMachine::EmitPlaceholder() {
    int32_t address = int32_t(mCode.size());
    Emit(0);
    return address;
}

void CfgMachine::PatchAddress(int32_t address) {
    if (address >= 0 && size_t(address) < mCode.size()) mCode[size_t(address)] = int32_t(mCode.size());
}

CfgSymbol* CfgMachine::SymbolAt(int32_t scope, int32_t slot) const {
    if (scope < 0 || size_t(scope) >= mScopes.size()) return nullptr;
    const CfgScope* s = mScopes[size_t(scope)];
    if (slot < 0 || size_t(slot) >= s->mSymbols.size()) return nullptr;
    return s->mSymbols[size_t(slot)];
}

namespace {

int32_t Wrap(int64_t value) {
    return int32_t(uint32_t(uint64_t(value)));
}

// Integer, float and string arithmetic by the larger operand type.
CfgValue Arithmetic(int32_t op, const CfgValue& left, const CfgValue& right) {
    CfgValue out(std::max(left.mType, right.mType));
    switch (out.mType) {
    case CfgType_Int: {
        const int32_t a = left.ToInt();
        const int32_t b = right.ToInt();
        int32_t r = 0;
        switch (op) {
        case CfgOp_Mul:
            r = Wrap(int64_t(a) * int64_t(b));
            break;
        case CfgOp_Div:
            // Division by zero and INT_MIN / -1 would trap; both give 0.
            r = (b == 0 || (a == INT32_MIN && b == -1)) ? 0 : a / b;
            break;
        case CfgOp_Mod:
            r = (b == 0 || (a == INT32_MIN && b == -1)) ? 0 : a % b;
            break;
        case CfgOp_Add:
            r = Wrap(int64_t(a) + int64_t(b));
            break;
        case CfgOp_Sub:
            r = Wrap(int64_t(a) - int64_t(b));
            break;
        case CfgOp_Shl:
            r = int32_t(uint32_t(a) << (uint32_t(b) & 31u));
            break;
        case CfgOp_Shr:
            r = a >> (uint32_t(b) & 31u);
            break;
        case CfgOp_BAnd:
            r = a & b;
            break;
        case CfgOp_BXor:
            r = a ^ b;
            break;
        case CfgOp_BOr:
            r = a | b;
            break;
        default:
            break;
        }
        out.mIntValue = r;
        break;
    }
    case CfgType_Float: {
        const double a = left.ToDouble();
        const double b = right.ToDouble();
        double r = 0.0;
        switch (op) {
        case CfgOp_Mul:
            r = a * b;
            break;
        case CfgOp_Div:
            r = a / b;
            break;
        case CfgOp_Mod:
            r = std::fmod(a, b);
            break;
        case CfgOp_Add:
            r = a + b;
            break;
        case CfgOp_Sub:
            r = a - b;
            break;
        default:
            break;
        }
        out.mFloatValue = r;
        break;
    }
    case CfgType_String:
        if (op == CfgOp_Add) out.mStringValue = left.ToString() + right.ToString();
        break;
    default:
        break;
    }
    return out;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z') x = x - L'A' + L'a';
        if (y >= L'A' && y <= L'Z') y = y - L'A' + L'a';
        if (x != y) return false;
    }
    return true;
}

// Orders two numbers; an operator other than the five named ones asks "not equal".
template <typename N> bool CompareNumbers(int32_t op, N a, N b) {
    switch (op) {
    case CfgOp_CmpLT:
        return a < b;
    case CfgOp_CmpGT:
        return a > b;
    case CfgOp_CmpLE:
        return a <= b;
    case CfgOp_CmpGE:
        return a >= b;
    case CfgOp_CmpEQ:
        return a == b;
    default:
        return a != b;
    }
}

// Booleans and strings have no order: only equal and not equal can hold.
bool CompareEquality(int32_t op, bool equal) {
    if (op == CfgOp_CmpEQ) return equal;
    if (op == CfgOp_CmpNE) return !equal;
    return false;
}

bool Compare(int32_t op, const CfgValue& left, const CfgValue& right) {
    switch (std::max(left.mType, right.mType)) {
    case CfgType_Bool:
        return CompareEquality(op, left.ToBool() == right.ToBool());
    case CfgType_Int:
        return CompareNumbers(op, left.ToInt(), right.ToInt());
    case CfgType_Float:
        return CompareNumbers(op, left.ToDouble(), right.ToDouble());
    case CfgType_String:
        return CompareEquality(op, EqualNoCase(left.ToString(), right.ToString()));
    default:
        return false;
    }
}

} // namespace

bool CfgMachine::Execute(CfgScope* scope, CfgValue* result) {
    if (mCode.empty()) return true;
    std::vector<CfgValue> stack;
    std::vector<int32_t> calls;
    const size_t size = mCode.size();
    size_t pc = size_t(scope->mEntry);

    // An empty stack reads as a none value.
    auto pop = [&]() {
        if (stack.empty()) return CfgValue();
        CfgValue v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    auto operand = [&](size_t at) { return at < size ? mCode[at] : 0; };

    while (pc < size) {
        const int32_t op = mCode[pc];
        switch (op) {
        case CfgOp_Nop:
            ++pc;
            break;
        case CfgOp_End:
            return true;
        case CfgOp_Call:
            // A script that calls itself without end would grow the return stack until memory runs
            // out: past the bound the run ends, and the caller hears false.
            if (calls.size() >= kMaxCallDepth) return false;
            calls.push_back(int32_t(pc + 2));
            pc = size_t(uint32_t(operand(pc + 1)));
            break;
        case CfgOp_Ret:
            if (!calls.empty()) {
                pc = size_t(uint32_t(calls.back()));
                calls.pop_back();
                break;
            }
            if (result != nullptr) *result = stack.empty() ? CfgValue() : stack.back();
            return true;
        case CfgOp_Load: {
            CfgSymbol* symbol = SymbolAt(operand(pc + 1), operand(pc + 2));
            if (symbol == nullptr) {
                stack.emplace_back();
            } else {
                if (symbol->mKind == CfgSymbol_Property) symbol->ReadProperty(mHost);
                stack.push_back(symbol->GetValue());
            }
            pc += 3;
            break;
        }
        case CfgOp_Store: {
            CfgSymbol* symbol = SymbolAt(operand(pc + 1), operand(pc + 2));
            if (symbol != nullptr) {
                symbol->SetValue(stack.empty() ? CfgValue() : stack.back());
                if (symbol->mKind == CfgSymbol_Property) symbol->WriteProperty(mHost);
            }
            pc += 3;
            break;
        }
        case CfgOp_Copy:
            stack.push_back(stack.empty() ? CfgValue() : stack.back());
            ++pc;
            break;
        case CfgOp_Pop:
            if (!stack.empty()) stack.pop_back();
            ++pc;
            break;
        case CfgOp_Clear:
            stack.clear();
            ++pc;
            break;
        case CfgOp_Jmp:
            pc = size_t(uint32_t(operand(pc + 1)));
            break;
        case CfgOp_Jt:
        case CfgOp_Jf: {
            const bool value = pop().ToBool();
            if (value == (op == CfgOp_Jt))
                pc = size_t(uint32_t(operand(pc + 1)));
            else
                pc += 2;
            break;
        }
        case CfgOp_Inc:
        case CfgOp_Dec: {
            CfgValue v = pop();
            const int step = op == CfgOp_Inc ? 1 : -1;
            if (v.mType == CfgType_Int)
                v.mIntValue = Wrap(int64_t(v.mIntValue) + step);
            else if (v.mType == CfgType_Float)
                v.mFloatValue += double(step);
            stack.push_back(std::move(v));
            ++pc;
            break;
        }
        case CfgOp_Neg:
        case CfgOp_BNot:
        case CfgOp_LNot: {
            CfgValue v = pop();
            if (op == CfgOp_Neg && v.mType == CfgType_Int)
                v.mIntValue = Wrap(-int64_t(v.mIntValue));
            else if (op == CfgOp_Neg && v.mType == CfgType_Float)
                v.mFloatValue = -v.mFloatValue;
            else if (op == CfgOp_BNot && v.mType == CfgType_Int)
                v.mIntValue = ~v.mIntValue;
            else if (op == CfgOp_LNot && (v.mType == CfgType_Bool || v.mType == CfgType_Int))
                v.mIntValue = v.mIntValue == 0 ? 1 : 0;
            stack.push_back(std::move(v));
            ++pc;
            break;
        }
        case CfgOp_CastBool:
        case CfgOp_CastInt:
        case CfgOp_CastFloat:
        case CfgOp_CastString: {
            CfgValue v = pop();
            CfgValue out(int32_t(op - CfgOp_CastBool + CfgType_Bool));
            if (op == CfgOp_CastBool)
                out.mIntValue = v.ToBool() ? 1 : 0;
            else if (op == CfgOp_CastInt)
                out.mIntValue = v.ToInt();
            else if (op == CfgOp_CastFloat)
                out.mFloatValue = v.ToDouble();
            else
                out.mStringValue = v.ToString();
            stack.push_back(std::move(out));
            ++pc;
            break;
        }
        case CfgOp_Mul:
        case CfgOp_Div:
        case CfgOp_Mod:
        case CfgOp_Add:
        case CfgOp_Sub:
        case CfgOp_Shl:
        case CfgOp_Shr:
        case CfgOp_BAnd:
        case CfgOp_BXor:
        case CfgOp_BOr: {
            CfgValue right = pop();
            CfgValue left = pop();
            if (op == CfgOp_Add && std::max(left.mType, right.mType) == CfgType_String &&
                left.ToString().size() + right.ToString().size() > kMaxStringLength)
                return false;
            stack.push_back(Arithmetic(op, left, right));
            ++pc;
            break;
        }
        case CfgOp_CmpLT:
        case CfgOp_CmpGT:
        case CfgOp_CmpLE:
        case CfgOp_CmpGE:
        case CfgOp_CmpEQ:
        case CfgOp_CmpNE: {
            CfgValue right = pop();
            CfgValue left = pop();
            CfgValue out(CfgType_Bool);
            out.mIntValue = Compare(op, left, right) ? 1 : 0;
            stack.push_back(std::move(out));
            ++pc;
            break;
        }
        case CfgOp_Log:
            DebugPrint("CFGLOG: %s\n", TextToString(pop().ToString()).c_str());
            ++pc;
            break;
        default:
            ++pc; // not an opcode: passed over as one word
            break;
        }
    }
    return true;
}

bool CfgMachine::MachineCallFunction(const char* name, CfgValue* result) {
    if (name == nullptr) return Execute(mGlobalScope, result);
    auto it = mFunctions.find(name);
    if (it == mFunctions.end()) return false;
    return Execute(it->second, result);
}

namespace {

const char* const kOpNames[] = {
    "Nop",        "End",   "Call",  "Ret",   "Load", "Store", "Copy", "Pop",      "Clear",   "Jmp",
    "Jt",         "Jf",    "Inc",   "Dec",   "Neg",  "BNot",  "LNot", "CastBool", "CastInt", "CastFloat",
    "CastString", "Mul",   "Div",   "Mod",   "Add",  "Sub",   "Shl",  "Shr",      "CmpLT",   "CmpGT",
    "CmpLE",      "CmpGE", "CmpEQ", "CmpNE", "BAnd", "BXor",  "BOr",  "Log",
};

} // namespace

std::string CfgMachine::DumpCode() const {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\r\n"; };
    const size_t size = mCode.size();
    auto operand = [&](size_t at) { return at < size ? mCode[at] : 0; };
    for (size_t pc = 0; pc < size;) {
        const int32_t op = mCode[pc];
        const int address = int(pc);
        if (op == CfgOp_End) break;
        switch (op) {
        case CfgOp_Call:
        case CfgOp_Jmp:
        case CfgOp_Jt:
        case CfgOp_Jf:
            line(FormatString("%d:\t%s @%d", address, kOpNames[op], operand(pc + 1)));
            pc += 2;
            break;
        case CfgOp_Load:
        case CfgOp_Store: {
            const int32_t scopeIndex = operand(pc + 1), slot = operand(pc + 2);
            const CfgSymbol* symbol = SymbolAt(scopeIndex, slot);
            const int kind = symbol != nullptr ? symbol->mKind : 0;
            if (op == CfgOp_Load && kind == CfgSymbol_Constant) {
                static const char* const kTypeNames[] = {nullptr, "Bool", "Int", "Float", "String"};
                const int type = symbol->GetValue().mType;
                if (type >= CfgType_Bool && type <= CfgType_String)
                    line(FormatString("%d:\tLoad Const %s \"%s\"", address, kTypeNames[type],
                                      TextToString(symbol->GetValue().ToString()).c_str()));
                else
                    line(FormatString("%d:**BAD**\tLoad Const UNKNOWN", address));
            } else if (kind == CfgSymbol_Variable || kind == CfgSymbol_Property) {
                line(FormatString("%d:\t%s %s \"%s\" [%d:%d]", address, kOpNames[op],
                                  kind == CfgSymbol_Variable ? "Var" : "Property", symbol->mName.c_str(),
                                  scopeIndex, slot));
            } else if (op == CfgOp_Store && kind == CfgSymbol_Constant) {
                line(FormatString("%d:**BAD**\tStore CONSTANT", address));
            } else {
                line(FormatString("%d:**BAD**\t%s UNKNOWN", address, kOpNames[op]));
            }
            pc += 3;
            break;
        }
        default:
            if (op >= 0 && op <= CfgOp_Log) line(FormatString("%d:\t%s", address, kOpNames[op]));
            ++pc;
            break;
        }
    }
    return out;
}

bool CfgMachine::MachineDumpCode(const std::string& fileName) {
    if (mCode.empty()) return false;
    return mHost.WriteFile(fileName, DumpCode());
}

} // namespace Sorvan
