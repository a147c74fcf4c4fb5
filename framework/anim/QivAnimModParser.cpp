#include "framework/anim/QivAnimModParser.h"

#include "framework/anim/AnimHost.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"

#include <cctype>
#include <cwctype>
#include <strings.h>

namespace Sorvan {

namespace {

// Where the middle of a "*text*" pattern first occurs in the text, compared upper-cased.
size_t FindUpper(const std::string& text, const std::string& part) {
    if (part.size() > text.size()) return std::string::npos;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < part.size() && std::toupper(static_cast<unsigned char>(text[i + k])) ==
                                      std::toupper(static_cast<unsigned char>(part[k])))
            ++k;
        if (k == part.size()) return i;
    }
    return std::string::npos;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           strcasecmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& head) {
    return text.size() >= head.size() && strncasecmp(text.c_str(), head.c_str(), head.size()) == 0;
}

// Leading white space, an optional sign and the digits that follow; 0 without any.
int LeadingInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - L'0'), 0x7FFFFFFF);
    return static_cast<int>(negative ? -value : value);
}

} // namespace

bool WildcardMatch(const std::string& text, const std::string& pattern) {
    if (pattern.empty()) return false;
    if (pattern == "*") return true;
    bool starStart = pattern.front() == '*', starEnd = pattern.back() == '*';
    if (starStart && starEnd)
        return FindUpper(text, pattern.substr(1, pattern.size() - 2)) != std::string::npos;
    if (starStart) return EndsWithNoCase(text, pattern.substr(1));
    if (starEnd) return StartsWithNoCase(text, pattern.substr(0, pattern.size() - 1));
    return text == pattern;
}

std::string ReplaceMatched(const std::string& to, const std::string& name, size_t start, size_t end) {
    std::string before = name.substr(0, start), after = name.substr(end);
    if (to.empty()) return std::string();
    if (to == "*") return before + after;
    bool starStart = to.front() == '*', starEnd = to.back() == '*';
    if (starStart && starEnd) return before + to.substr(1, to.size() - 2) + after;
    if (starStart) return before + to.substr(1);
    if (starEnd) return to.substr(0, to.size() - 1) + after;
    return to;
}

bool MatchRemap(const std::string& name, const std::string& from, const std::string& to, std::string* out) {
    if (from.empty()) return false;
    bool starStart = from.front() == '*', starEnd = from.back() == '*';
    if (!starStart && !starEnd) {
        if (strcasecmp(from.c_str(), name.c_str()) != 0) return false;
        if (!to.empty() && to.front() == '*')
            *out = name + to.substr(1);
        else if (!to.empty() && to.back() == '*')
            *out = to.substr(0, to.size() - 1) + name;
        else
            *out = to;
        return true;
    }
    size_t start = 0, end = name.size();
    if (from == "*") {
    } else if (starStart && starEnd) {
        std::string middle = from.substr(1, from.size() - 2);
        start = FindUpper(name, middle);
        if (start == std::string::npos) return false;
        end = start + middle.size();
    } else if (starStart) {
        std::string tail = from.substr(1);
        if (!EndsWithNoCase(name, tail)) return false;
        start = name.size() - tail.size();
    } else {
        std::string head = from.substr(0, from.size() - 1);
        if (!StartsWithNoCase(name, head)) return false;
        end = head.size();
    }
    *out = ReplaceMatched(to, name, start, end);
    return true;
}

std::string QivAnim::ApplyRemaps(const std::string& name) const {
    std::string out;
    for (const auto& [from, to] : mRemaps)
        if (MatchRemap(name, from, to, &out)) return out;
    return name;
}

bool QivAnim::LoadModFile(const std::string& fileName) {
    ProfilerScope profile("QivAnim::LoadModFile");
    QivAnimModParser parser;
    parser.mPlayer = this;
    parser.mErrorPrefix = "QivAnim Mod File Error in " + fileName + "\r\n";
    parser.mPass = 1;
    if (!parser.LoadDescriptor(fileName)) return false;
    if (mModFileTarget.empty()) {
        mError = "No Qan file specified";
        return false;
    }
    if (!LoadQan(GetPathFrom(mModFileTarget, GetFileDir(fileName)))) {
        parser.ShowError("Failed to load Qan: " + mModFileTarget + "\r\n\r\n" + mError);
        return false;
    }
    parser.mPass = 2;
    return parser.LoadDescriptor(fileName);
}

bool QivAnimModParser::ShowError(const std::string& text) {
    std::string message = mErrorPrefix + text;
    if (!mCurrentLine.empty())
        message += " on Line " + FormatString("%d:\r\n\r\n", mCurrentLineNum) + WStringToString(mCurrentLine);
    ShowAnimFatalError(message);
    return false;
}

std::string QivAnimModParser::ParamString(const DataElement* element) {
    std::wstring text;
    if (!DataToString(element, &text)) {
        ShowError("Invalid Paramater Type");
        text.clear();
    }
    return WStringToString(text);
}

bool QivAnimModParser::HandleCommand(const ListDataElement& params) {
    const auto& elements = params.mElementVector;
    std::string name = WStringToString(static_cast<const SingleDataElement*>(elements[0])->mString);
    size_t count = elements.size() - 1;
    bool firstPass = mPass == 1;
    if (name == "SetQanFile") {
        if (!firstPass) return true;
        if (count != 1) return ShowError("Invalid Number of Parameters");
        std::string target = ParamString(elements[1]);
        if (mPlayer->mModFileTarget.empty()) mPlayer->SetQanFileName(target);
        return true;
    }
    if (name == "Remap") {
        if (!firstPass) return true;
        if (count != 2) return ShowError("Invalid Number of Parameters");
        std::string from = ParamString(elements[1]);
        std::string to = ParamString(elements[2]);
        mPlayer->AddRemap(from, to);
        return true;
    }
    if (name == "Colorize" || name == "HueShift") {
        if (firstPass) return true;
        if (count < 2) return ShowError("Invalid Number of Parameters");
        return ChangeImages(params, name == "Colorize");
    }
    if (name == "SetParam") {
        if (firstPass) return true;
        if (count != 2) return ShowError("Invalid Number of Parameters");
        std::string pattern = ParamString(elements[1]);
        std::string value = ParamString(elements[2]);
        int counter = -1;
        size_t bracket = pattern.find('[');
        if (bracket != std::string::npos) {
            counter = LeadingInt(StringToWString(pattern.substr(bracket + 1)));
            pattern.erase(bracket);
        }
        QAAnimDef* def = mPlayer->mDef;
        if (!def) return true;
        if (def->mMainSprite) SetParamInSprite(def->mMainSprite.get(), pattern, counter, value);
        for (QASpriteDef& sprite : def->mSprites)
            SetParamInSprite(&sprite, pattern, counter, value);
        return true;
    }
    return ShowError("Unknown Command");
}

bool QivAnimModParser::ChangeImages(const ListDataElement& params, bool colorize) {
    std::string pattern = ParamString(params.mElementVector[1]);
    const DataElement* value = params.mElementVector[2];
    bool matched = false;
    for (QAImage& record : mPlayer->mImages) {
        if (!WildcardMatch(record.mName, pattern)) continue;
        for (SharedImageRef& ref : record.mImages) {
            matched = true;
            MemoryImage* image = ref.GetMemoryImage();
            if (colorize) {
                std::vector<int> c;
                if (!DataToIntVector(value, &c) || (c.size() != 3 && c.size() != 4))
                    ShowError("Invalid Paramater Type");
                if (c.size() < 3) continue; // no colour to apply
                Color color = c.size() == 3 ? Color::ColorRGB(c[0], c[1], c[2])
                                            : Color::ColorRGBA(c[0], c[1], c[2], c[3]);
                if (image) ColorizeImage(image, color);
            } else {
                int shift = 0;
                if (!DataToInt(value, &shift)) return false;
                if (image) ShiftImageHue(image, shift);
            }
        }
    }
    if (!matched) return ShowError("Unable to locate specified element");
    return true;
}

void QivAnimModParser::SetParamInSprite(QASpriteDef* sprite, const std::string& pattern, int& counter,
                                        const std::string& value) {
    if (counter == 0) return;
    for (QAFrame& frame : sprite->mFrames)
        for (QACommand& command : frame.mCommands) {
            if (!WildcardMatch(command.mCommand, pattern)) continue;
            if (counter <= 1) command.mParam = value;
            if (counter-- == 1) return;
        }
}

} // namespace Sorvan
