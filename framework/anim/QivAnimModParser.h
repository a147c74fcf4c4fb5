#pragma once
#include "framework/resources/DescParser.h"

#include <string>

namespace Sorvan {

class QivAnim;
struct QASpriteDef;

// Reads an animation's modification script: one command a line. Pass 1 (before the .qan file is
// loaded) takes the file name and the renames; pass 2 recolours images and replaces command
// parameters of the loaded file.
class QivAnimModParser : public DescParser {
public:
    QivAnimModParser() { mCmdSep = CMDSEP_NO_INDENT; }

    bool HandleCommand(const ListDataElement& params) override;
    // Shows the error with the prefix and, inside a command, its line and text; always false.
    virtual bool ShowError(const std::string& text);

    void SetParamInSprite(QASpriteDef* sprite, const std::string& pattern, int& counter,
                          const std::string& value);

    int mPass = 1;
    QivAnim* mPlayer = nullptr;
    std::string mErrorPrefix;

private:
    std::string ParamString(const DataElement* element);
    bool ChangeImages(const ListDataElement& params, bool colorize);
};

// Only a '*' at either end of the pattern is special; without one the comparison keeps case.
bool WildcardMatch(const std::string& text, const std::string& pattern);
// One remap pair: true and the renamed name when from matches.
bool MatchRemap(const std::string& name, const std::string& from, const std::string& to, std::string* out);
// The replacement for a wildcard pair whose match is name[start, end).
std::string ReplaceMatched(const std::string& to, const std::string& name, size_t start, size_t end);

} // namespace Sorvan
