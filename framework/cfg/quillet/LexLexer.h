#pragma once

namespace Quillet {

class ILexLexer;

// One scanned token; text points into the caller's input and is not terminated.
struct LexToken {
    int tag = 0;
    const char* text = nullptr;
    int length = 0;
    int line = 0;
    int column = 0;
};

// Runs after the scanner moved past the token; may change the tag (0 skips the
// token), read further input with NextChar, or throw XLibException.
using LexTokenCallback = void (*)(ILexLexer* lexer, LexToken* token);

class ILexLexer {
public:
    virtual bool Release() = 0;
    virtual bool SetCaseSensitive(bool caseSensitive) = 0;
    virtual bool RegisterToken(int tag, const char* regex) = 0;
    virtual unsigned char SetPriority(unsigned char priority) = 0;
    virtual bool SetTokenCallback(int tag, LexTokenCallback callback) = 0;
    virtual bool Build() = 0;
    virtual bool SetInput(const char* text, int line, int column, int tabWidth) = 0;
    virtual const char* GetPosition(int* line, int* column) = 0;
    virtual int NextChar(bool consume) = 0;
    virtual int NextToken(LexToken* token, bool consume) = 0;
    virtual const char* GetErrorText() = 0;
    virtual const char* GetStandardRegex(int number) = 0;

protected:
    ~ILexLexer() = default;
};

// A new empty lexer (case-sensitive, priority 0, tab width 8), or null.
ILexLexer* CreateLexer();

} // namespace Quillet
