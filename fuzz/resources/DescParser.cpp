// A descriptor file of outside bytes under both command-end rules; every
// command is turned back into text and run through the conversions.
#include <cstdint>
#include <string>

#include "framework/core/StringUtil.h"
#include "framework/resources/DescParser.h"
#include "fuzz/resources/FuzzFile.h"

namespace {

class Parser : public Sorvan::DescParser {
public:
    bool HandleCommand(const Sorvan::ListDataElement& params) override {
        DataElementToString(&params);
        for (const Sorvan::DataElement* e : params.mElementVector) {
            std::wstring s;
            int n;
            std::vector<double> doubles;
            Sorvan::ListDataElement list;
            DataToString(e, &s);
            DataToInt(e, &n);
            DataToDoubleVector(e, &doubles);
            DataToList(e, &list);
        }
        // Keep defines so later commands dereference them.
        if (params.mElementVector.size() == 3 && !params.mElementVector[1]->mIsList) {
            auto* name = static_cast<const Sorvan::SingleDataElement*>(params.mElementVector[1]);
            std::wstring key = name->mString;
            key = Sorvan::WStringToUpper(key);
            delete mDefineMap[key];
            mDefineMap[key] = params.mElementVector[2]->Duplicate();
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = SorvanFuzz::WriteInput(".txt", data, size);
    for (int rule : {Sorvan::DescParser::CMDSEP_SEMICOLON, Sorvan::DescParser::CMDSEP_NO_INDENT}) {
        Parser parser;
        parser.mCmdSep = rule;
        parser.LoadDescriptor(path);
    }
    return 0;
}
