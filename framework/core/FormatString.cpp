#include "framework/core/FormatString.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/StringUtil.h"

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <vector>

namespace Sorvan {

namespace {

constexpr int kEngineCapacity = 160;
constexpr size_t kLargestTry = 1000000;

// Rewrites a format for the C library: the 64-bit size prefix becomes "ll", and in wide text
// s/c take wide arguments and S/C narrow ones, as the engine reads them. Conversions and flags
// that only the engine knows (b, B, m, n, fields, ^ ~ ' ,) make the format unusable here.
template <typename T> bool ToStandardFormat(const T* f, std::basic_string<T>* out) {
    while (*f) {
        if (*f != '%') {
            out->push_back(*f++);
            continue;
        }
        out->push_back(*f++);
        if (*f == '%') {
            out->push_back(*f++);
            continue;
        }
        while (*f == '-' || *f == '+' || *f == '0' || *f == ' ' || *f == '#')
            out->push_back(*f++);
        if (*f == '*')
            out->push_back(*f++);
        else
            while (*f >= '0' && *f <= '9')
                out->push_back(*f++);
        if (*f == '.') {
            out->push_back(*f++);
            if (*f == '*')
                out->push_back(*f++);
            else
                while (*f >= '0' && *f <= '9')
                    out->push_back(*f++);
        }
        bool sized = false;
        if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            out->push_back('l');
            out->push_back('l');
            f += 3;
            sized = true;
        } else {
            while (*f == 'h' || *f == 'l' || *f == 'L') {
                out->push_back(*f++);
                sized = true;
            }
        }
        T c = *f;
        if (c == 0) return false;
        ++f;
        switch (c) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
        case 'p':
            out->push_back(c);
            break;
        case 's':
        case 'c':
            if (!sized && sizeof(T) > 1) out->push_back('l');
            out->push_back(c);
            break;
        case 'S':
        case 'C':
            if (!sized && sizeof(T) == 1) out->push_back('l');
            out->push_back(T(c == 'S' ? 's' : 'c'));
            break;
        default:
            return false;
        }
    }
    return true;
}

inline int StandardPrint(char* buffer, size_t size, const char* format, va_list args) {
    return std::vsnprintf(buffer, size, format, args);
}
inline int StandardPrint(wchar_t* buffer, size_t size, const wchar_t* format, va_list args) {
    return std::vswprintf(buffer, size, format, args);
}

// The standard formatter for long texts: sizes 320, 640, ... up to 1,310,720 characters.
template <typename T> std::basic_string<T> StandardFormat(const T* theFormat, va_list theArgs) {
    std::basic_string<T> format;
    if (!ToStandardFormat(theFormat, &format)) return std::basic_string<T>();
    std::vector<T> buffer;
    size_t size = kEngineCapacity;
    int result = -1;
    while ((result < 0 || size_t(result) > size) && size < kLargestTry) {
        size *= 2;
        buffer.resize(size + 1);
        va_list copy;
        va_copy(copy, theArgs);
        result = StandardPrint(buffer.data(), size + 1, format.c_str(), copy);
        va_end(copy);
        // Narrow text fails only on an encoding error, which a larger buffer cannot help; wide
        // text also fails when the buffer is too small.
        if (result < 0 && sizeof(T) == 1) break;
    }
    if (result < 0 || size_t(result) > size) return std::basic_string<T>();
    return std::basic_string<T>(buffer.data(), size_t(result));
}

// The engine into a fixed buffer first; what does not fit goes to the standard formatter.
template <typename T> std::basic_string<T> FormatWithFallback(const T* theFormat, va_list theArgs) {
    RegisterFormatFields();
    T buffer[kEngineCapacity + 1];
    int result = xprintf::VFormat(buffer, theFormat, theArgs, kEngineCapacity);
    if (result >= 0 && result < kEngineCapacity) return std::basic_string<T>(buffer, size_t(result));
    return StandardFormat(theFormat, theArgs);
}

template <typename T>
int ChoiceField(xprintf::TBufferWriter<T>* theWriter, const T* theName, xprintf::ArgCursor* theArgs,
                const T* theSpec) {
    int value = theArgs->NextInt();
    int wanted;
    if (EqualNoCase(std::basic_string_view<T>(theName), "switch"))
        wanted = value;
    else if (EqualNoCase(std::basic_string_view<T>(theName), "if"))
        wanted = value != 0 ? 0 : 1;
    else
        return 0;
    const T* option = theSpec;
    for (int index = 0; index != wanted; ++index) {
        const T* bar = option;
        while (*bar && *bar != '|')
            ++bar;
        if (*bar == 0) break; // past the end (or negative): the last option
        option = bar + 1;
    }
    int length = 0;
    while (option[length] && option[length] != '|')
        ++length;
    if (length > 0) theWriter->PutString(option, length);
    return 0;
}

std::once_flag gRegistered;

void DoRegisterFormatFields() {
    xprintf::Format(static_cast<char*>(nullptr), 0, "%{register:vec3}", &FormatVec3Field, "v");
    xprintf::Format(static_cast<char*>(nullptr), 0, "%{register:pvec3}", &FormatVec3Field, "p");
    xprintf::Format(static_cast<char*>(nullptr), 0, "%{register:switch}", &FormatChoiceField, "i");
    xprintf::Format(static_cast<wchar_t*>(nullptr), 0, L"%{register:switch}", &FormatChoiceFieldW, "i");
    xprintf::Format(static_cast<char*>(nullptr), 0, "%{register:if}", &FormatChoiceField, "i");
    xprintf::Format(static_cast<wchar_t*>(nullptr), 0, L"%{register:if}", &FormatChoiceFieldW, "i");
}

} // namespace

void RegisterFormatFields() {
    // Every caller waits until the tables are complete.
    std::call_once(gRegistered, DoRegisterFormatFields);
}

int FormatVec3Field(xprintf::BufferWriter* theWriter, const char* theName, xprintf::ArgCursor* theArgs,
                    const char* theSpec) {
    xprintf::Float3 v;
    if (EqualNoCase(theName, "vec3")) {
        v = theArgs->NextFloat3();
    } else if (EqualNoCase(theName, "pvec3")) {
        const float* p = static_cast<const float*>(theArgs->NextPointer());
        if (p == nullptr) return 0;
        v = xprintf::Float3{p[0], p[1], p[2]};
    } else {
        return 0;
    }
    // The spec becomes part of a C format: only flags, a width and a precision may pass.
    std::string number = "%";
    for (const char* s = theSpec; *s; ++s) {
        char c = *s;
        bool allowed = c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || (c >= '0' && c <= '9');
        if (!allowed || number.size() > 16) return 0;
        number.push_back(c);
    }
    number.push_back('f');
    const std::string line = "(" + number + ", " + number + ", " + number + ")";
    char text[256];
    int n = std::snprintf(text, sizeof text, line.c_str(), double(v.x), double(v.y), double(v.z));
    if (n < 0) return 0;
    theWriter->PutString(text, n < int(sizeof text) ? n : int(sizeof text) - 1);
    return 0;
}

int FormatChoiceField(xprintf::BufferWriter* theWriter, const char* theName, xprintf::ArgCursor* theArgs,
                      const char* theSpec) {
    return ChoiceField(theWriter, theName, theArgs, theSpec);
}

int FormatChoiceFieldW(xprintf::WBufferWriter* theWriter, const wchar_t* theName, xprintf::ArgCursor* theArgs,
                       const wchar_t* theSpec) {
    return ChoiceField(theWriter, theName, theArgs, theSpec);
}

std::string VFormatString(const char* theFormat, va_list theArgs) {
    return FormatWithFallback(theFormat, theArgs);
}

std::wstring VFormatWString(const wchar_t* theFormat, va_list theArgs) {
    return FormatWithFallback(theFormat, theArgs);
}

std::string FormatString(const char* theFormat, ...) {
    va_list args;
    va_start(args, theFormat);
    std::string r = VFormatString(theFormat, args);
    va_end(args);
    return r;
}

std::wstring FormatWString(const wchar_t* theFormat, ...) {
    va_list args;
    va_start(args, theFormat);
    std::wstring r = VFormatWString(theFormat, args);
    va_end(args);
    return r;
}

void DebugPrint(const char* theFormat, ...) {
    va_list args;
    va_start(args, theFormat);
    std::string text = VFormatString(theFormat, args);
    va_end(args);
    OutputDebugText(text);
}

void DebugPrintW(const wchar_t* theFormat, ...) {
    va_list args;
    va_start(args, theFormat);
    std::wstring text = VFormatWString(theFormat, args);
    va_end(args);
    OutputDebugTextW(text);
}

} // namespace Sorvan
