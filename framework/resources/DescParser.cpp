#include "framework/resources/DescParser.h"

#include "framework/core/StringUtil.h"

#include <algorithm>

namespace Sorvan {

SingleDataElement::SingleDataElement(const SingleDataElement& other)
    : DataElement(false), mString(other.mString), mValue(other.mValue ? other.mValue->Duplicate() : nullptr) {
}

SingleDataElement::~SingleDataElement() {
    delete mValue;
}

DataElement* SingleDataElement::Duplicate() const {
    return new SingleDataElement(*this);
}

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
    for (const DataElement* e : other.mElementVector)
        mElementVector.push_back(e->Duplicate());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
    if (this != &other) {
        std::vector<DataElement*> copy;
        for (const DataElement* e : other.mElementVector)
            copy.push_back(e->Duplicate());
        Clear();
        mElementVector = std::move(copy);
    }
    return *this;
}

ListDataElement::~ListDataElement() {
    Clear();
}

void ListDataElement::Clear() {
    for (DataElement* e : mElementVector)
        delete e;
    mElementVector.clear();
}

DataElement* ListDataElement::Duplicate() const {
    return new ListDataElement(*this);
}

DescParser::~DescParser() {
    for (auto& [name, element] : mDefineMap)
        delete element;
}

bool DescParser::Error(const std::wstring& text) {
    if (mError.empty()) mError = text;
    return false;
}

DataElement* DescParser::GetDefine(const std::wstring& name) {
    auto it = mDefineMap.find(UpperCaseW(name));
    return it == mDefineMap.end() ? nullptr : it->second;
}

bool DescParser::IsImmediate(const std::wstring& token) {
    if (token.empty()) return false;
    wchar_t c = token[0];
    return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'\'' || c == L'"';
}

std::wstring DescParser::Unquote(const std::wstring& token) {
    if (token.empty() || (token[0] != L'\'' && token[0] != L'"')) return token;
    if (token.size() <= 2) return L"";
    wchar_t quote = token[0];
    std::wstring inner = token.substr(1, token.size() - 2);
    std::wstring out;
    for (size_t i = 0; i < inner.size(); ++i) {
        wchar_t c = inner[i];
        if (c == L'\\' && i + 1 < inner.size()) {
            wchar_t n = inner[++i];
            out += n == L'n' ? L'\n' : n == L't' ? L'\t' : n;
        } else if (c == quote) {
            if (i + 1 < inner.size() && inner[i + 1] == quote) {
                out += quote;
                ++i;
            }
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

const wchar_t kTooDeep[] = L"List Nesting Too Deep";
const wchar_t kTooLong[] = L"List Too Long";

// Levels of lists in an element (0 for a token) and the elements in it. Stored elements never nest
// deeper than the limit, so neither does this walk.
int ListDepth(const DataElement* e, size_t* elements) {
    ++*elements;
    if (!e->mIsList) return 0;
    int deepest = 0;
    for (const DataElement* child : static_cast<const ListDataElement*>(e)->mElementVector)
        deepest = std::max(deepest, ListDepth(child, elements));
    return deepest + 1;
}

} // namespace

bool DescParser::DereferenceList(const ListDataElement* source, ListDataElement* out) {
    return DereferenceList(source, out, 1);
}

bool DescParser::DereferenceList(const ListDataElement* source, ListDataElement* out, int depth) {
    for (const DataElement* e : source->mElementVector) {
        if (e->mIsList) {
            // A define that holds lists can be placed in another define, one level more each time.
            if (depth >= kMaxListDepth) return Error(kTooDeep);
            if (++mExpandedElements > kMaxExpandedElements) return Error(kTooLong);
            auto* list = new ListDataElement;
            out->mElementVector.push_back(list);
            if (!DereferenceList(static_cast<const ListDataElement*>(e), list, depth + 1)) return false;
            continue;
        }
        const std::wstring& token = static_cast<const SingleDataElement*>(e)->mString;
        if (token.empty()) continue;
        if (++mExpandedElements > kMaxExpandedElements) return Error(kTooLong);
        if (token[0] == L'\'' || token[0] == L'"') {
            out->mElementVector.push_back(new SingleDataElement(Unquote(token)));
        } else if (IsImmediate(token)) {
            out->mElementVector.push_back(new SingleDataElement(token));
        } else {
            DataElement* define = GetDefine(token);
            if (!define) return Error(L"Unable to Dereference \"" + token + L"\"");
            size_t elements = 0;
            if (define->mIsList && depth + ListDepth(define, &elements) > kMaxListDepth)
                return Error(kTooDeep);
            mExpandedElements += elements;
            if (mExpandedElements > kMaxExpandedElements) return Error(kTooLong);
            out->mElementVector.push_back(define->Duplicate());
        }
    }
    return true;
}

std::wstring DescParser::DataElementToString(const DataElement* element) {
    if (element->mIsList) {
        auto* list = static_cast<const ListDataElement*>(element);
        std::wstring s = L"(";
        for (size_t i = 0; i < list->mElementVector.size(); ++i) {
            if (i) s += L", ";
            s += DataElementToString(list->mElementVector[i]);
        }
        return s + L")";
    }
    auto* single = static_cast<const SingleDataElement*>(element);
    if (single->mValue) return single->mString + L"=" + DataElementToString(single->mValue);
    return single->mString;
}

bool DescParser::DataToString(const DataElement* element, std::wstring* out) {
    out->clear();
    if (element->mIsList) return false;
    auto* single = static_cast<const SingleDataElement*>(element);
    if (single->mValue) return false;
    const std::wstring* token = &single->mString;
    if (DataElement* define = GetDefine(single->mString)) {
        if (define->mIsList) return false;
        token = &static_cast<SingleDataElement*>(define)->mString;
    }
    *out = Unquote(*token);
    return true;
}

bool DescParser::DataToInt(const DataElement* element, int* out) {
    *out = 0;
    std::wstring s;
    if (!DataToString(element, &s)) return false;
    return WStringToInt(s, out);
}

bool DescParser::DataToStringVector(const DataElement* element, std::vector<std::wstring>* out) {
    out->clear();
    ListDataElement dereferenced;
    const ListDataElement* list = nullptr;
    if (element->mIsList) {
        if (!DereferenceList(static_cast<const ListDataElement*>(element), &dereferenced)) return false;
        list = &dereferenced;
    } else {
        const std::wstring& token = static_cast<const SingleDataElement*>(element)->mString;
        DataElement* define = GetDefine(token);
        if (!define) return Error(L"Unable to Dereference \"" + token + L"\"");
        if (!define->mIsList) return false;
        list = static_cast<const ListDataElement*>(define);
    }
    for (const DataElement* e : list->mElementVector) {
        if (e->mIsList) {
            out->clear();
            return false;
        }
        out->push_back(static_cast<const SingleDataElement*>(e)->mString);
    }
    return true;
}

bool DescParser::DataToIntVector(const DataElement* element, std::vector<int>* out) {
    out->clear();
    std::vector<std::wstring> strings;
    if (!DataToStringVector(element, &strings)) return false;
    for (const std::wstring& s : strings) {
        int v;
        if (!WStringToInt(s, &v)) return false;
        out->push_back(v);
    }
    return true;
}

bool DescParser::DataToDoubleVector(const DataElement* element, std::vector<double>* out) {
    out->clear();
    std::vector<std::wstring> strings;
    if (!DataToStringVector(element, &strings)) return false;
    for (const std::wstring& s : strings) {
        double v;
        if (!WStringToDouble(s, &v)) return false;
        out->push_back(v);
    }
    return true;
}

bool DescParser::DataToList(const DataElement* element, ListDataElement* out) {
    out->Clear();
    if (element->mIsList) return DereferenceList(static_cast<const ListDataElement*>(element), out);
    DataElement* define = GetDefine(static_cast<const SingleDataElement*>(element)->mString);
    if (!define || !define->mIsList) return false;
    *out = *static_cast<const ListDataElement*>(define);
    return true;
}

bool DescParser::ParseCommand(const std::wstring& command) {
    ListDataElement list;
    if (!ParseToList(command, &list, false, nullptr)) return false;
    if (list.mElementVector.empty()) return true;
    if (list.mElementVector[0]->mIsList) return Error(L"Missing Command");
    return HandleCommand(list);
}

bool DescParser::ParseToList(const std::wstring& text, ListDataElement* list, bool expectListEnd,
                             size_t* position) {
    SingleDataElement* current = nullptr;
    SingleDataElement* waiting = nullptr; // the element before '=', whose value comes next
    bool inSingle = false, inDouble = false, escape = false, newToken = false;

    auto place = [&](DataElement* element) {
        if (waiting) {
            delete waiting->mValue;
            waiting->mValue = element;
            waiting = nullptr;
        } else {
            list->mElementVector.push_back(element);
        }
    };
    auto append = [&](wchar_t c) {
        if (!current || newToken) {
            current = new SingleDataElement;
            place(current);
            newToken = false;
        }
        current->mString += c;
    };

    size_t i = position ? *position : 0;
    while (i < text.size()) {
        wchar_t c = text[i++];
        if (escape) {
            append(L'\\');
            append(c);
            escape = false;
            continue;
        }
        if (c == L'\\') {
            escape = true;
            continue;
        }
        if (c == L'\'' && !inDouble) {
            inSingle = !inSingle;
            append(c);
            continue;
        }
        if (c == L'"' && !inSingle) {
            inDouble = !inDouble;
            append(c);
            continue;
        }
        if (inSingle || inDouble) {
            append(c);
            continue;
        }
        if (c == L')') {
            if (!expectListEnd) return Error(L"Unexpected List End");
            if (position) *position = i;
            return true;
        }
        if (c == L'(') {
            if (current && !newToken) return Error(L"Unexpected List Start");
            if (mListDepth >= kMaxListDepth) return Error(kTooDeep);
            auto* sub = new ListDataElement;
            place(sub);
            ++mListDepth;
            bool parsed = ParseToList(text, sub, true, &i);
            --mListDepth;
            if (!parsed) return false;
            newToken = true;
            continue;
        }
        if (c == L'=') {
            waiting = current;
            newToken = true;
            continue;
        }
        if (c == L' ' || c == L'\t' || c == L'\n' || c == L',') {
            if (current && !current->mString.empty()) newToken = true;
            continue;
        }
        append(c);
    }
    if (escape) append(L'\\');
    if (inSingle) return Error(L"Unterminated Single Quotes");
    if (inDouble) return Error(L"Unterminated Double Quotes");
    if (expectListEnd) return Error(L"Unterminated List");
    if (position) *position = i;
    return true;
}

bool DescParser::LoadDescriptor(const std::string& fileName) {
    mExpandedElements = 0;
    mError.clear();
    mCurrentLine.clear();
    mCurrentLineNum = 0;
    if (!OpenFile(fileName)) return Error(L"Unable to open file: " + StringToWString(fileName));

    bool failed = false;
    int lineCounter = 0;
    bool atLineStart = true, indented = false, inComment = false, inSingle = false, inDouble = false,
         escape = false;
    auto append = [&](wchar_t c) {
        if (mCurrentLine.empty()) mCurrentLineNum = lineCounter + 1;
        mCurrentLine += c;
    };
    auto endCommand = [&]() {
        if (!mCurrentLine.empty()) {
            if (!ParseCommand(mCurrentLine)) return false;
            mCurrentLine.clear();
        }
        atLineStart = true;
        indented = inComment = inSingle = inDouble = escape = false;
        return true;
    };

    while (!EndOfFile()) {
        wchar_t c = 0;
        GetCharReturnType r = GetChar(&c);
        if (r == ENC_INVALID_CHAR) {
            failed = !Error(L"Invalid Character");
            break;
        }
        if (r == ENC_FAILURE) {
            failed = !Error(L"Internal Error");
            break;
        }
        if (r == ENC_END_OF_INPUT) break;
        if (c == L'\r') continue;
        if (c == L'\n') ++lineCounter;

        if (atLineStart) {
            if (c == L' ' || c == L'\t') {
                indented = true;
                continue;
            }
            if (c == L'\n') continue;
            if ((mCmdSep & CMDSEP_NO_INDENT) && !indented && !mCurrentLine.empty()) {
                PutChar(c);
                if (!endCommand()) {
                    failed = true;
                    break;
                }
                continue;
            }
            atLineStart = false;
            if (c == L'#') {
                inComment = true;
                continue;
            }
        }
        if (c == L'\n') {
            if (inComment)
                inComment = false;
            else
                append(c);
            atLineStart = true;
            indented = false;
            continue;
        }
        if (inComment) continue;
        if (escape) {
            append(L'\\');
            append(c);
            escape = false;
            continue;
        }
        if ((inSingle || inDouble) && c == L'\\') {
            escape = true;
            continue;
        }
        if (c == L'\'' && !inDouble) {
            inSingle = !inSingle;
            append(c);
            continue;
        }
        if (c == L'"' && !inSingle) {
            inDouble = !inDouble;
            append(c);
            continue;
        }
        if ((mCmdSep & CMDSEP_SEMICOLON) && c == L';' && !inSingle && !inDouble) {
            if (!endCommand()) {
                failed = true;
                break;
            }
            continue;
        }
        append(c);
    }
    if (!failed && !mCurrentLine.empty() && !ParseCommand(mCurrentLine)) failed = true;
    mCurrentLine.clear();
    mCurrentLineNum = 0;
    CloseFile();
    return !failed;
}

} // namespace Sorvan
