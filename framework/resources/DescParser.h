#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/resources/EncodingParser.h"

namespace Sorvan {

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    virtual DataElement* Duplicate() const = 0;

    bool mIsList;
};

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(const std::wstring& token) : DataElement(false), mString(token) {}
    SingleDataElement(const SingleDataElement& other);
    SingleDataElement& operator=(const SingleDataElement&) = delete;
    ~SingleDataElement() override;
    DataElement* Duplicate() const override;

    std::wstring mString;          // as written: quotes and backslashes kept
    DataElement* mValue = nullptr; // the element after '=', owned
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;
    DataElement* Duplicate() const override;
    void Clear();

    std::vector<DataElement*> mElementVector; // owned
};

// Reads descriptor files: commands of tokens, quoted strings, parenthesised
// lists, name=value pairs, comments and defines. Derived classes give the
// commands their meaning.
class DescParser : public EncodingParser {
public:
    enum {
        CMDSEP_SEMICOLON = 1,
        CMDSEP_NO_INDENT = 2,
    };
    using DataElementMap = std::map<std::wstring, DataElement*>;

    DescParser() = default;
    ~DescParser() override;

    virtual bool Error(const std::wstring& text);
    virtual DataElement* GetDefine(const std::wstring& name);
    virtual bool HandleCommand(const ListDataElement& params) = 0;
    virtual bool LoadDescriptor(const std::string& fileName);

    static bool IsImmediate(const std::wstring& token);
    static std::wstring Unquote(const std::wstring& token);
    bool DereferenceList(const ListDataElement* source, ListDataElement* out);
    static std::wstring DataElementToString(const DataElement* element);
    bool DataToString(const DataElement* element, std::wstring* out);
    bool DataToInt(const DataElement* element, int* out);
    bool DataToStringVector(const DataElement* element, std::vector<std::wstring>* out);
    bool DataToIntVector(const DataElement* element, std::vector<int>* out);
    bool DataToDoubleVector(const DataElement* element, std::vector<double>* out);
    bool DataToList(const DataElement* element, ListDataElement* out);

    bool ParseCommand(const std::wstring& command);
    bool ParseToList(const std::wstring& text, ListDataElement* list, bool expectListEnd, size_t* position);

    // Lists nest at most this deep, in a command and in what a define expands to; deeper nesting is
    // refused with an error instead of exhausting the stack.
    static constexpr int kMaxListDepth = 256;
    // Elements that dereferencing may produce in one load: defines placed in defines multiply, and a
    // few lines could otherwise ask for billions.
    static constexpr size_t kMaxExpandedElements = size_t(1) << 22;

    const std::wstring& GetErrorText() const { return mError; }
    int GetCurrentLineNum() const { return mCurrentLineNum; }

    int mCmdSep = CMDSEP_SEMICOLON;
    std::wstring mError;
    int mCurrentLineNum = 0;
    std::wstring mCurrentLine;
    DataElementMap mDefineMap; // upper-case names; elements owned

private:
    bool DereferenceList(const ListDataElement* source, ListDataElement* out, int depth);

    int mListDepth = 0;           // lists open in the command being parsed
    size_t mExpandedElements = 0; // made by dereferencing since the load began
};

} // namespace Sorvan
