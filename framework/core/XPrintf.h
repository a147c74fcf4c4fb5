#pragma once

// The framework's own printf engine, built for narrow and for wide (16-bit unit) text.
// Beyond the C conversions it knows base 2 (b, B), character constants (m), the flags
// '^' (digit runs), '~' (byte reversal), apostrophe (quoting) and ',' (digit grouping),
// positional and named fields "%{slot:name:spec}", comments "%{- ... -}" and handlers
// registered under a name.
//
// Arguments are read in two steps: a scan of the format gives the type of every argument
// slot, then every slot is read once, in slot order, from the variable argument list into a
// typed array; formatting then reads from that array. Fields may therefore refer to slots in
// any order and print a slot more than once.
//
// Formats are program text: never pass outside text as a format (%n writes through a pointer).

#include <cstdarg>
#include <cstdint>

namespace xprintf {

template <typename T> class TBufferWriter {
public:
    virtual ~TBufferWriter() = default;
    // Appends one character; returns whether room is left after it.
    virtual bool PutChar(T theChar) = 0;
    // Appends up to the terminating zero, or theCount characters when theCount is not 0, or
    // until no room is left; returns how many characters were followed by room (a character
    // that filled the last place is written but not counted).
    virtual int PutString(const T* theText, int theCount);
    // Writes a terminating zero after the text when there is room for it.
    virtual void Terminate() = 0;
    virtual const T* GetBuffer() = 0;
    virtual int GetLength() const = 0;
    virtual bool IsFull() const = 0;
};

// Writes into a caller's buffer of theCapacity characters. A buffer that is filled completely
// is left without a terminator. A capacity of 0 or less gives no room at all: the writer
// never writes past the size it was told.
template <typename T> class TMemBufferWriter : public TBufferWriter<T> {
public:
    TMemBufferWriter(T* theBuffer, int theCapacity) : mBuffer(theBuffer), mCapacity(theCapacity) {}
    bool PutChar(T theChar) override;
    int PutString(const T* theText, int theCount) override;
    void Terminate() override;
    const T* GetBuffer() override;
    int GetLength() const override { return mLength; }
    bool IsFull() const override { return mBuffer == nullptr || mLength >= mCapacity; }

private:
    T* mBuffer;
    int mCapacity;
    int mLength = 0;
};

// Keeps nothing: used without a buffer and for discarded fields.
template <typename T> class TNullBufferWriter : public TBufferWriter<T> {
public:
    bool PutChar(T) override { return false; }
    int PutString(const T*, int) override { return 0; }
    void Terminate() override {}
    const T* GetBuffer() override;
    int GetLength() const override { return 0; }
    bool IsFull() const override { return false; }
    static TNullBufferWriter& Instance();
};

using BufferWriter = TBufferWriter<char>;
using WBufferWriter = TBufferWriter<wchar_t>;
using MemBufferWriter = TMemBufferWriter<char>;
using WMemBufferWriter = TMemBufferWriter<wchar_t>;
using NullBufferWriter = TNullBufferWriter<char>;
using WNullBufferWriter = TNullBufferWriter<wchar_t>;

// Three floats passed by value to a field (the "vec3" field takes one).
struct Float3 {
    float x, y, z;
};

enum class ArgKind : uint8_t { None, Int32, Int64, Double, Pointer, Float3, Handler };

using AnyFunction = void (*)();

// One argument read from the variable argument list.
struct Arg {
    ArgKind mKind;
    union {
        int32_t mInt32;
        int64_t mInt64;
        double mDouble;
        const void* mPointer;
        xprintf::Float3 mFloat3;
        AnyFunction mHandler;
    };
};

// A field handler's view of its arguments: each call takes the next one. Asking for a type
// other than the one the field was registered with gives 0 (or null) and moves on.
class ArgCursor {
public:
    ArgCursor(const Arg* theBegin, const Arg* theEnd) : mPos(theBegin), mEnd(theEnd) {}
    int32_t NextInt();
    int64_t NextInt64();
    double NextDouble();
    const void* NextPointer();
    xprintf::Float3 NextFloat3();
    AnyFunction NextHandler();

private:
    const Arg* Take(ArgKind theKind);
    const Arg* mPos;
    const Arg* mEnd;
};

// A named-field handler: (writer, the field's registered name, its arguments, spec text).
// The result is ignored.
using FieldHandler = int (*)(BufferWriter* theWriter, const char* theName, ArgCursor* theArgs,
                             const char* theSpec);
using WFieldHandler = int (*)(WBufferWriter* theWriter, const wchar_t* theName, ArgCursor* theArgs,
                              const wchar_t* theSpec);

// A field is registered by formatting "%{register:name}" with two arguments: the handler and
// a text of letters naming the arguments one use of the field reads, in order:
//   'i' int, 'I' 64-bit int, 'd' double, 'p' pointer, 'v' xprintf::Float3 by value.
// Names are compared without case, up to 55 characters; signatures up to 16 letters.
constexpr int kMaxFieldNameLength = 55;
constexpr int kMaxFieldArgs = 16;
constexpr int kMaxSlots = 256;

// Formats into theBuffer (or nowhere when it is null) with room for theCapacity characters.
// Returns the number of characters written, -1 when the output filled the buffer, 0 without a
// buffer or when the argument slots of the format are inconsistent.
int VFormat(char* theBuffer, const char* theFormat, va_list theArgs, int theCapacity);
int VFormat(wchar_t* theBuffer, const wchar_t* theFormat, va_list theArgs, int theCapacity);
int Format(char* theBuffer, int theCapacity, const char* theFormat, ...);
int Format(wchar_t* theBuffer, int theCapacity, const wchar_t* theFormat, ...);

// Returns the length, -1 when the writer became full, or 0 with an empty terminated output
// when the format's argument slots are inconsistent.
int FormatWithWriter(va_list theArgs, BufferWriter* theWriter, const char* theFormat);
int FormatWithWriter(va_list theArgs, WBufferWriter* theWriter, const wchar_t* theFormat);

} // namespace xprintf
