#include "framework/core/XPrintf.h"

#include "framework/core/StringUtil.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace xprintf {

// ---------------------------------------------------------------------------------------------
// Writers

template <typename T> int TBufferWriter<T>::PutString(const T* theText, int theCount) {
    if (theText == nullptr) return 0;
    int counted = 0;
    for (int i = 0; (theCount == 0 || i < theCount) && theText[i] != 0; ++i) {
        if (!PutChar(theText[i])) break;
        ++counted;
    }
    return counted;
}

template <typename T> bool TMemBufferWriter<T>::PutChar(T theChar) {
    if (mBuffer == nullptr || mLength >= mCapacity) return false;
    mBuffer[mLength++] = theChar;
    return mLength < mCapacity;
}

template <typename T> int TMemBufferWriter<T>::PutString(const T* theText, int theCount) {
    if (theText == nullptr || mBuffer == nullptr || mLength >= mCapacity || theCount < 0) return 0;
    const int room = mCapacity - mLength;
    size_t n;
    if (theCount == 0) {
        n = std::char_traits<T>::length(theText);
    } else {
        const T* zero = std::char_traits<T>::find(theText, size_t(theCount), T(0));
        n = zero ? size_t(zero - theText) : size_t(theCount);
    }
    if (n > size_t(room)) n = size_t(room);
    std::char_traits<T>::copy(mBuffer + mLength, theText, n);
    mLength += int(n);
    // A character that filled the last place is written but not counted.
    return mLength >= mCapacity ? int(n) - 1 : int(n);
}

template <typename T> void TMemBufferWriter<T>::Terminate() {
    if (mBuffer != nullptr && mLength < mCapacity) mBuffer[mLength] = 0;
}

template <typename T> const T* TMemBufferWriter<T>::GetBuffer() {
    Terminate();
    return mBuffer;
}

template <typename T> const T* TNullBufferWriter<T>::GetBuffer() {
    static const T kEmpty[1] = {0};
    return kEmpty;
}

template <typename T> TNullBufferWriter<T>& TNullBufferWriter<T>::Instance() {
    static TNullBufferWriter<T> instance;
    return instance;
}

template class TBufferWriter<char>;
template class TBufferWriter<wchar_t>;
template class TMemBufferWriter<char>;
template class TMemBufferWriter<wchar_t>;
template class TNullBufferWriter<char>;
template class TNullBufferWriter<wchar_t>;

// ---------------------------------------------------------------------------------------------
// Argument cursor

const Arg* ArgCursor::Take(ArgKind theKind) {
    if (mPos >= mEnd) return nullptr;
    const Arg* a = mPos++;
    return a->mKind == theKind ? a : nullptr;
}
int32_t ArgCursor::NextInt() {
    const Arg* a = Take(ArgKind::Int32);
    return a ? a->mInt32 : 0;
}
int64_t ArgCursor::NextInt64() {
    const Arg* a = Take(ArgKind::Int64);
    return a ? a->mInt64 : 0;
}
double ArgCursor::NextDouble() {
    const Arg* a = Take(ArgKind::Double);
    return a ? a->mDouble : 0.0;
}
const void* ArgCursor::NextPointer() {
    const Arg* a = Take(ArgKind::Pointer);
    return a ? a->mPointer : nullptr;
}
Float3 ArgCursor::NextFloat3() {
    const Arg* a = Take(ArgKind::Float3);
    return a ? a->mFloat3 : Float3{0, 0, 0};
}
AnyFunction ArgCursor::NextHandler() {
    const Arg* a = Take(ArgKind::Handler);
    return a ? a->mHandler : nullptr;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Named-field tables: appended under a lock, read without one. An entry is complete before the
// count that publishes it is raised.

constexpr int kMaxHandlers = 64;

template <typename T> struct HandlerEntry {
    T mName[kMaxFieldNameLength + 1];
    AnyFunction mHandler;
    ArgKind mKinds[kMaxFieldArgs];
    int mKindCount;
};

template <typename T> struct HandlerTable {
    HandlerEntry<T> mEntries[kMaxHandlers];
    std::atomic<int> mCount{0};
    std::mutex mLock;
};

template <typename T> HandlerTable<T>& Handlers() {
    static HandlerTable<T> table;
    return table;
}

template <typename T> const HandlerEntry<T>* FindHandler(const T* name, const T* nameEnd) {
    HandlerTable<T>& t = Handlers<T>();
    int n = t.mCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (Sorvan::EqualNoCase(std::basic_string_view<T>(name, size_t(nameEnd - name)),
                                std::basic_string_view<T>(t.mEntries[i].mName)))
            return &t.mEntries[i];
    return nullptr;
}

bool KindOfLetter(char c, ArgKind* kind) {
    switch (c) {
    case 'i':
        *kind = ArgKind::Int32;
        return true;
    case 'I':
        *kind = ArgKind::Int64;
        return true;
    case 'd':
        *kind = ArgKind::Double;
        return true;
    case 'p':
        *kind = ArgKind::Pointer;
        return true;
    case 'v':
        *kind = ArgKind::Float3;
        return true;
    default:
        return false;
    }
}

template <typename T>
void RegisterHandler(const T* name, const T* nameEnd, AnyFunction handler, const char* signature) {
    if (handler == nullptr || nameEnd - name > kMaxFieldNameLength || signature == nullptr) return;
    HandlerEntry<T> e{};
    e.mHandler = handler;
    for (const char* s = signature; *s; ++s) {
        if (e.mKindCount == kMaxFieldArgs || !KindOfLetter(*s, &e.mKinds[e.mKindCount])) return;
        ++e.mKindCount;
    }
    int len = int(nameEnd - name);
    for (int i = 0; i < len; ++i)
        e.mName[i] = name[i];
    e.mName[len] = 0;
    HandlerTable<T>& t = Handlers<T>();
    std::lock_guard<std::mutex> lock(t.mLock);
    int n = t.mCount.load(std::memory_order_relaxed);
    if (n >= kMaxHandlers) return;
    t.mEntries[n] = e;
    t.mCount.store(n + 1, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Format syntax shared by both passes

enum Flag : unsigned {
    kLeft = 1,
    kPlus = 2,
    kZero = 4,
    kSpace = 8,
    kAlt = 16,
    kRuns = 32,
    kReverse = 64,
    kQuote = 128,
    kGroup = 256,
};

// Limits of the fixed work areas; larger numbers are cut to these.
constexpr int kMaxNumber = 1 << 30;
constexpr int kMaxPrecision = 256;

template <typename T> struct Spec {
    unsigned flags = 0;
    int width = 0;
    bool widthStar = false;
    bool hasPrecision = false;
    int precision = 0;
    bool precisionStar = false;
    bool i64 = false;
};

template <typename T> bool IsFlag(T c, unsigned* flag) {
    switch (c) {
    case '-':
        *flag = kLeft;
        return true;
    case '+':
        *flag = kPlus;
        return true;
    case '0':
        *flag = kZero;
        return true;
    case ' ':
        *flag = kSpace;
        return true;
    case '#':
        *flag = kAlt;
        return true;
    case '^':
        *flag = kRuns;
        return true;
    case '~':
        *flag = kReverse;
        return true;
    case '\'':
        *flag = kQuote;
        return true;
    case ',':
        *flag = kGroup;
        return true;
    default:
        return false;
    }
}

template <typename T> inline bool IsDigit(T c) {
    return c >= '0' && c <= '9';
}

// The next '%' at or after p, or the end of the format.
template <typename T> inline const T* NextPercent(const T* p, const T* end) {
    const T* q = std::char_traits<T>::find(p, size_t(end - p), T('%'));
    return q ? q : end;
}

// Parses flags, width, precision and size prefix from [p, end); returns where it stopped.
template <typename T> const T* ParseSpec(const T* p, const T* end, Spec<T>& s) {
    unsigned flag;
    while (p < end && IsFlag(*p, &flag)) {
        s.flags |= flag;
        ++p;
    }
    if (p < end && *p == '*') {
        s.widthStar = true;
        ++p;
    } else {
        while (p < end && IsDigit(*p)) {
            s.width = s.width >= kMaxNumber / 10 ? kMaxNumber : s.width * 10 + int(*p - '0');
            ++p;
        }
    }
    if (p < end && *p == '.') {
        ++p;
        s.hasPrecision = true;
        if (p < end && *p == '*') {
            s.precisionStar = true;
            ++p;
        } else {
            while (p < end && IsDigit(*p)) {
                s.precision = s.precision >= kMaxNumber / 10 ? kMaxNumber : s.precision * 10 + int(*p - '0');
                ++p;
            }
        }
    }
    if (end - p >= 3 && p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        s.i64 = true;
        p += 3;
    }
    return p;
}

template <typename T> bool IsIntegerLetter(T c) {
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'b':
    case 'B':
    case 'p':
    case 'c':
    case 'C':
    case 'm':
        return true;
    default:
        return false;
    }
}
template <typename T> bool IsConversionLetter(T c) {
    switch (c) {
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 's':
    case 'S':
    case 'n':
        return true;
    default:
        return IsIntegerLetter(c);
    }
}

// The arguments one conversion reads, in the order it reads them.
template <typename T> int ConversionKinds(const Spec<T>& s, T letter, ArgKind* kinds) {
    int n = 0;
    if (s.widthStar) kinds[n++] = ArgKind::Int32;
    if (s.precisionStar) kinds[n++] = ArgKind::Int32;
    if (s.flags & kRuns) kinds[n++] = ArgKind::Int32;
    if (letter == 'p' || letter == 's' || letter == 'S' || letter == 'n')
        kinds[n++] = ArgKind::Pointer;
    else if (IsIntegerLetter(letter))
        kinds[n++] = s.i64 ? ArgKind::Int64 : ArgKind::Int32;
    else if (letter == 'e' || letter == 'E' || letter == 'f' || letter == 'g' || letter == 'G')
        kinds[n++] = ArgKind::Double;
    return n;
}

struct SlotInfo {
    ArgKind mKinds[kMaxFieldArgs];
    uint8_t mCount;
};

template <typename T> struct FieldBody {
    bool comment = false;
    bool discard = false;
    int slot = -1; // -1: the current slot
    bool badSlot = false;
    const T* name = nullptr;
    const T* nameEnd = nullptr;
    const T* spec = nullptr;
    const T* specEnd = nullptr;
};

// C atoi over [p, end), saturating instead of overflowing.
template <typename T> int AtoiRange(const T* p, const T* end) {
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+')) {
        neg = *p == '-';
        ++p;
    }
    long long v = 0;
    while (p < end && IsDigit(*p)) {
        if (v < kMaxNumber) v = v * 10 + (*p - '0');
        ++p;
    }
    return int(neg ? -v : v);
}

template <typename T> const T* FindChar(const T* p, const T* end, T c) {
    for (; p < end; ++p)
        if (*p == c) return p;
    return nullptr;
}

template <typename T> FieldBody<T> SplitFieldBody(const T* b, const T* e) {
    FieldBody<T> f;
    bool startedAt = false;
    if (b < e && *b == '@') {
        f.discard = true;
        startedAt = true;
        ++b;
    }
    if (startedAt || (b < e && IsDigit(*b))) {
        const T* colon = FindChar(b, e, T(':'));
        if (colon) {
            f.slot = AtoiRange(b, colon);
            if (f.slot < 0 || f.slot >= kMaxSlots) f.badSlot = true;
            b = colon + 1;
        } else if (b < e) {
            ++b;
        }
    }
    const T* colon = FindChar(b, e, T(':'));
    f.name = b;
    f.nameEnd = colon ? colon : e;
    f.spec = colon ? colon + 1 : e;
    f.specEnd = e;
    return f;
}

// Reads what follows "%{": a comment "- ... -}" or a field body up to '}' (or the end of the
// format). Returns where the format goes on, or null when a comment is not closed.
template <typename T> const T* ReadBrace(const T* p, FieldBody<T>* f) {
    if (*p == '-') {
        const T* q = p + 1;
        while (*q && !(q[0] == '-' && q[1] == '}'))
            ++q;
        if (*q == 0) return nullptr;
        f->comment = true;
        return q + 2;
    }
    const T* b = p;
    while (*p && *p != '}')
        ++p;
    *f = SplitFieldBody(b, p);
    return *p == '}' ? p + 1 : p;
}

template <typename T> bool IsRegisterName(const T* b, const T* e) {
    return Sorvan::EqualNoCase(std::basic_string_view<T>(b, size_t(e - b)), std::string_view("register"));
}

// ---------------------------------------------------------------------------------------------
// Text helpers

template <typename T> inline void PutRepeated(TBufferWriter<T>* w, T c, long long n) {
    for (; n > 0; --n)
        if (!w->PutChar(c)) return;
}

// Writes n characters, which may include zero characters (a "%c" of a zero byte).
template <typename T> inline void PutRange(TBufferWriter<T>* w, const T* p, long long n) {
    while (n > 0) {
        if (*p == 0) {
            if (!w->PutChar(*p)) return;
            ++p, --n;
            continue;
        }
        long long k = 0;
        while (k < n && k < (1 << 30) && p[k] != 0)
            ++k;
        if (w->PutString(p, int(k)) < k) return; // no room left
        p += k, n -= k;
    }
}

template <typename T> inline void PutAscii(TBufferWriter<T>* w, const char* p) {
    for (; *p; ++p)
        if (!w->PutChar(T(static_cast<unsigned char>(*p)))) return;
}

template <typename T> size_t TextLength(const T* s, long long limit) {
    size_t n = 0;
    while ((limit < 0 || (long long)n < limit) && s[n] != 0)
        ++n;
    return n;
}

// The "C" locale's conversions for the other character width: bytes map to the units of the
// same value; a unit above 0xFF has no byte and fails the whole conversion.
bool NarrowOf(const wchar_t* s, long long limit, std::string* out) {
    for (size_t i = 0; (limit < 0 || (long long)i < limit) && s[i] != 0; ++i) {
        unsigned u = static_cast<unsigned>(s[i]);
        if (u > 0xFF) return false;
        out->push_back(static_cast<char>(u));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The engine

template <typename T> class Engine {
public:
    using Writer = TBufferWriter<T>;
    using Handler = int (*)(Writer*, const T*, ArgCursor*, const T*);

    Engine(const T* format, Writer* writer)
        : mFormat(format), mFormatEnd(format + std::char_traits<T>::length(format)), mWriter(writer) {}

    int Run(va_list args);

private:
    bool Scan();
    bool ReadArgs(va_list args);
    void FormatPass();

    bool Describe(int slot, const ArgKind* kinds, int count);
    bool IsDescribed(int slot) const { return (mDescribedBits[size_t(slot) / 64] >> (slot % 64)) & 1; }
    void NoteSlot(int slot) {
        if (slot > mHighest) mHighest = slot;
    }

    void Convert(Writer* w, const Spec<T>& spec, T letter, ArgCursor& cur);
    void ConvertInteger(Writer* w, Spec<T> s, T letter, ArgCursor& cur);
    void ConvertFloat(Writer* w, const Spec<T>& s, T letter, double value);
    void ConvertGeneral(Writer* w, const Spec<T>& s, T letter, double value);
    void ConvertString(Writer* w, const Spec<T>& s, T letter, const void* ptr);
    void EmitField(Writer* w, unsigned flags, int width, const T* sign, const T* prefix, const T* digits,
                   int digitLen, const T* suffix);

    const T* mFormat;
    const T* mFormatEnd;
    Writer* mWriter;
    int mHighest = -1;
    bool mInconsistent = false;
    std::array<SlotInfo, kMaxSlots> mSlots;
    std::array<uint64_t, kMaxSlots / 64> mDescribedBits{};
    std::array<int, kMaxSlots + 1> mSlotStart;
    std::array<Arg, 48> mLocalArgs;
    std::vector<Arg> mHeapArgs;
    Arg* mArgs = nullptr;
};

template <typename T> bool Engine<T>::Describe(int slot, const ArgKind* kinds, int count) {
    NoteSlot(slot);
    SlotInfo& s = mSlots[size_t(slot)];
    if (IsDescribed(slot)) {
        // A slot read twice must be read the same way: the argument list cannot tell its types.
        if (s.mCount != count || !std::equal(kinds, kinds + count, s.mKinds)) mInconsistent = true;
        return true;
    }
    mDescribedBits[size_t(slot) / 64] |= uint64_t(1) << (slot % 64);
    s.mCount = uint8_t(count);
    std::copy(kinds, kinds + count, s.mKinds);
    return true;
}

// Walks the format once recording what each slot reads. False when a slot number is out of range.
template <typename T> bool Engine<T>::Scan() {
    const T* p = mFormat;
    const T* formatEnd = mFormatEnd;
    int current = 0;
    while (*p) {
        if (*p != '%') {
            p = NextPercent(p, formatEnd);
            continue;
        }
        ++p;
        if (*p == 0) break;
        if (*p == '%') {
            ++p;
            continue;
        }
        if (*p == '{') {
            FieldBody<T> f;
            p = ReadBrace(p + 1, &f);
            if (p == nullptr) break;
            if (f.comment) continue;
            if (f.badSlot) return false;
            int slot = f.slot >= 0 ? f.slot : current;
            if (slot >= kMaxSlots) return false;
            NoteSlot(slot);
            if (f.nameEnd - f.name == 1 && IsConversionLetter(*f.name)) {
                Spec<T> s;
                ParseSpec(f.spec, f.specEnd, s);
                ArgKind kinds[4];
                Describe(slot, kinds, ConversionKinds(s, *f.name, kinds));
            } else if (IsRegisterName(f.name, f.nameEnd)) {
                const ArgKind kinds[2] = {ArgKind::Handler, ArgKind::Pointer};
                Describe(slot, kinds, 2);
            } else if (const HandlerEntry<T>* h = FindHandler(f.name, f.nameEnd)) {
                Describe(slot, h->mKinds, h->mKindCount);
            }
            current = slot + 1;
            continue;
        }
        Spec<T> s;
        p = ParseSpec(p, formatEnd, s);
        if (*p == 0) break;
        T letter = *p++;
        if (current >= kMaxSlots) return false;
        ArgKind kinds[4];
        Describe(current, kinds, ConversionKinds(s, letter, kinds));
        ++current;
    }
    return true;
}

template <typename T> bool Engine<T>::ReadArgs(va_list args) {
    int total = 0;
    for (int i = 0; i <= mHighest; ++i) {
        if (!IsDescribed(i)) return false;
        mSlotStart[size_t(i)] = total;
        total += mSlots[size_t(i)].mCount;
    }
    mSlotStart[size_t(mHighest + 1)] = total;
    if (size_t(total) <= mLocalArgs.size()) {
        mArgs = mLocalArgs.data();
    } else {
        mHeapArgs.resize(size_t(total));
        mArgs = mHeapArgs.data();
    }
    Arg* a = mArgs;
    for (int i = 0; i <= mHighest; ++i) {
        const SlotInfo& s = mSlots[size_t(i)];
        for (int k = 0; k < s.mCount; ++k, ++a) {
            a->mKind = s.mKinds[k];
            switch (s.mKinds[k]) {
            case ArgKind::Int32:
                a->mInt32 = va_arg(args, int);
                break;
            case ArgKind::Int64:
                a->mInt64 = va_arg(args, long long);
                break;
            case ArgKind::Double:
                a->mDouble = va_arg(args, double);
                break;
            case ArgKind::Pointer:
                a->mPointer = va_arg(args, const void*);
                break;
            case ArgKind::Float3:
                a->mFloat3 = va_arg(args, Float3);
                break;
            case ArgKind::Handler:
                a->mHandler = reinterpret_cast<AnyFunction>(va_arg(args, Handler));
                break;
            case ArgKind::None:
                a->mInt64 = 0;
                break;
            }
        }
    }
    return true;
}

template <typename T> int Engine<T>::Run(va_list args) {
    if (!Scan() || mInconsistent || !ReadArgs(args)) {
        // Inconsistent slots: nothing is printed.
        mWriter->Terminate();
        return 0;
    }
    FormatPass();
    mWriter->Terminate();
    return mWriter->IsFull() ? -1 : mWriter->GetLength();
}

template <typename T> void Engine<T>::FormatPass() {
    const T* p = mFormat;
    int current = 0;
    Writer* out = mWriter;
    while (*p && !out->IsFull()) {
        if (*p != '%') {
            // A run of plain text goes out in one call.
            const T* run = p;
            p = NextPercent(p, mFormatEnd);
            long long n = p - run;
            while (n > 0) {
                int chunk = n > (1 << 30) ? (1 << 30) : int(n);
                out->PutString(run, chunk);
                run += chunk;
                n -= chunk;
            }
            continue;
        }
        ++p;
        if (*p == 0) break;
        if (*p == '%') {
            out->PutChar(*p++);
            continue;
        }
        if (*p == '{') {
            FieldBody<T> f;
            p = ReadBrace(p + 1, &f);
            if (p == nullptr) break;
            if (f.comment) continue;
            int slot = f.slot >= 0 ? f.slot : current;
            Writer* w = f.discard ? &TNullBufferWriter<T>::Instance() : out;
            ArgCursor cur(mArgs + mSlotStart[size_t(slot)], mArgs + mSlotStart[size_t(slot) + 1]);
            if (f.nameEnd - f.name == 1 && IsConversionLetter(*f.name)) {
                Spec<T> s;
                ParseSpec(f.spec, f.specEnd, s);
                Convert(w, s, *f.name, cur);
            } else if (IsRegisterName(f.name, f.nameEnd)) {
                AnyFunction handler = cur.NextHandler();
                const char* signature = static_cast<const char*>(cur.NextPointer());
                RegisterHandler(f.spec, f.specEnd, handler, signature);
            } else if (const HandlerEntry<T>* h = FindHandler(f.name, f.nameEnd)) {
                std::basic_string<T> spec(f.spec, f.specEnd);
                reinterpret_cast<Handler>(h->mHandler)(w, h->mName, &cur, spec.c_str());
            }
            current = slot + 1;
            continue;
        }
        Spec<T> s;
        p = ParseSpec(p, mFormatEnd, s);
        if (*p == 0) break;
        T letter = *p++;
        ArgCursor cur(mArgs + mSlotStart[size_t(current)], mArgs + mSlotStart[size_t(current) + 1]);
        Convert(out, s, letter, cur);
        ++current;
    }
}

template <typename T> void Engine<T>::Convert(Writer* w, const Spec<T>& spec, T letter, ArgCursor& cur) {
    Spec<T> s = spec;
    if (s.widthStar) {
        // Held within the parser's range so that taking sign and prefix places cannot overflow.
        int width = cur.NextInt();
        s.width = width > kMaxNumber ? kMaxNumber : width < -kMaxNumber ? -kMaxNumber : width;
    }
    if (s.precisionStar) {
        s.precision = cur.NextInt();
        if (s.precision < 0) // as in C: a negative precision counts as none
            s.hasPrecision = false, s.precision = 0;
    }
    if (s.precision > kMaxPrecision) s.precision = kMaxPrecision;
    if (IsIntegerLetter(letter)) {
        ConvertInteger(w, s, letter, cur);
        return;
    }
    if (s.flags & kRuns) cur.NextInt(); // read, but only integers use it
    switch (letter) {
    case 'f':
    case 'e':
    case 'E':
        ConvertFloat(w, s, letter, cur.NextDouble());
        break;
    case 'g':
    case 'G':
        ConvertGeneral(w, s, letter, cur.NextDouble());
        break;
    case 's':
    case 'S':
        ConvertString(w, s, letter, cur.NextPointer());
        break;
    case 'n':
        if (void* target = const_cast<void*>(cur.NextPointer())) {
            if (s.i64)
                *static_cast<long long*>(target) = w->GetLength();
            else
                *static_cast<int*>(target) = w->GetLength();
        }
        break;
    default:
        break; // not a conversion: prints nothing
    }
}

// Writes: fill spaces, sign, prefix, fill zeros, digits, suffix, right fill.
template <typename T>
void Engine<T>::EmitField(Writer* w, unsigned flags, int fill, const T* sign, const T* prefix,
                          const T* digits, int digitLen, const T* suffix) {
    bool left = flags & kLeft;
    bool zero = (flags & kZero) && !left;
    if (!left && !zero) PutRepeated(w, T(' '), fill);
    if (sign) w->PutString(sign, 0);
    if (prefix) w->PutString(prefix, 0);
    if (zero) PutRepeated(w, T('0'), fill);
    PutRange(w, digits, digitLen);
    if (suffix) w->PutString(suffix, 0);
    if (left) PutRepeated(w, T(' '), fill);
}

template <typename T> void Engine<T>::ConvertInteger(Writer* w, Spec<T> s, T letter, ArgCursor& cur) {
    int runs = (s.flags & kRuns) ? cur.NextInt() : 0;
    uint64_t value;
    int bytes;
    if (letter == 'p') {
        value = reinterpret_cast<uintptr_t>(cur.NextPointer());
        bytes = int(sizeof(void*));
    } else if (s.i64) {
        value = uint64_t(cur.NextInt64());
        bytes = 8;
    } else {
        value = uint32_t(cur.NextInt());
        bytes = 4;
    }
    if (s.flags & kReverse) {
        uint64_t r = 0;
        for (int i = 0; i < bytes; ++i)
            r |= ((value >> (8 * i)) & 0xFF) << (8 * (bytes - 1 - i));
        value = r;
    }
    const bool isSigned = letter == 'd' || letter == 'i';
    const bool isChar = letter == 'c' || letter == 'C';
    const bool isCharLike = isChar || letter == 'm';
    bool negative = false;
    uint64_t magnitude = value;
    if (isSigned) {
        int64_t sv = bytes == 8 ? int64_t(value) : int64_t(int32_t(uint32_t(value)));
        negative = sv < 0;
        magnitude = negative ? 0 - uint64_t(sv) : uint64_t(sv);
    }
    const bool zero = value == 0;
    if (letter == 'p') {
        s.hasPrecision = true;
        s.precision = 8; // at least eight digits; a wider pointer shows all of its digits
    }
    if (s.flags & kQuote) {
        if (isCharLike) s.flags |= kAlt;
    }
    if (isChar) {
        s.flags &= ~unsigned(kPlus | kSpace);
        s.hasPrecision = true;
        s.precision = 0;
    }
    bool suppress = s.hasPrecision && s.precision == 0 && zero;
    if (s.hasPrecision && !isCharLike) s.flags &= ~unsigned(kZero);
    int precision = s.hasPrecision ? s.precision : 0;
    int width = s.width;

    T sign[2] = {0, 0};
    if (isSigned) {
        if (negative)
            sign[0] = '-';
        else if (s.flags & kPlus)
            sign[0] = '+';
        else if (s.flags & kSpace)
            sign[0] = ' ';
        if (sign[0]) --width;
    }

    T prefix[3] = {0, 0, 0};
    T suffix[2] = {0, 0};
    if ((s.flags & kAlt) && !zero) {
        switch (letter) {
        case 'o':
            prefix[0] = '0';
            break;
        case 'x':
            prefix[0] = '0', prefix[1] = 'x';
            break;
        case 'X':
        case 'p':
            prefix[0] = '0', prefix[1] = 'X';
            break;
        case 'b':
            prefix[0] = '0', prefix[1] = 'b';
            break;
        case 'B':
            prefix[0] = '0', prefix[1] = 'B';
            break;
        case 'c':
        case 'C':
        case 'm':
            prefix[0] = '\'', suffix[0] = '\'';
            break;
        default:
            break;
        }
        int plen = int(TextLength(prefix, -1) + TextLength(suffix, -1));
        width -= plen;
        if (letter == 'o') precision -= 1;
    }

    // Digit text, built from the right end of the work area.
    constexpr int kWork = 1200;
    T work[kWork];
    int end = kWork, start = kWork;
    auto push = [&](T c) {
        if (start > 0) work[--start] = c;
    };
    if (suppress) {
        if (letter == 'o' && (s.flags & kAlt)) push('0'); // octal with '#' always shows a digit
    } else if (s.flags & kGroup) {
        // The whole value is grouped, unsigned or as the magnitude of d and i, 64-bit with I64: its low 32
        // bits taken as a signed number would print 3,000,000,000 as -1,294,967,296 (an obvious fault).
        std::wstring grouped = Sorvan::FormatThousandsUnsigned64(isSigned ? magnitude : value);
        for (size_t i = grouped.size(); i-- > 0;)
            push(sizeof(T) == 1 ? T(static_cast<unsigned>(grouped[i]) & 0xFF) : T(grouped[i]));
    } else if (isChar) {
        push(sizeof(T) == 1 ? T(value & 0xFF) : T(value & 0xFFFF));
    } else if (letter == 'm') {
        T chars[8];
        int n = 0;
        for (int i = 0; i < bytes; ++i) {
            unsigned b = unsigned(value >> (8 * i)) & 0xFF;
            if (b == 0) break;
            chars[n++] = T(b);
        }
        while (n > 0)
            push(chars[--n]);
    } else {
        unsigned radix = 10;
        if (letter == 'o')
            radix = 8;
        else if (letter == 'x' || letter == 'X' || letter == 'p')
            radix = 16;
        else if (letter == 'b' || letter == 'B')
            radix = 2;
        const char* digitSet = (letter == 'X' || letter == 'p') ? "0123456789ABCDEF" : "0123456789abcdef";
        uint64_t v = isSigned ? magnitude : value;
        do {
            push(T(digitSet[v % radix]));
            v /= radix;
        } while (v != 0);
    }
    while (end - start < precision && start > 0)
        push('0');
    if (runs > 0 && end - start > runs) {
        // Insert a space after every run of N characters counted from the left.
        int len = end - start;
        T tmp[kWork];
        int n = 0;
        for (int i = 0; i < len && n < kWork; ++i) {
            if (i > 0 && i % runs == 0) tmp[n++] = ' ';
            if (n < kWork) tmp[n++] = work[start + i];
        }
        start = end - n;
        std::copy(tmp, tmp + n, work + start);
    }
    int digitLen = end - start;
    int fill = width - digitLen;
    if (fill < 0) fill = 0;
    EmitField(w, s.flags, fill, sign[0] ? sign : nullptr, prefix[0] ? prefix : nullptr, work + start,
              digitLen, suffix[0] ? suffix : nullptr);
}

template <typename T> void Engine<T>::ConvertFloat(Writer* w, const Spec<T>& s, T letter, double value) {
    int precision = s.hasPrecision ? s.precision : 6;
    T sign[2] = {0, 0};
    if (value < 0)
        sign[0] = '-';
    else if (s.flags & kPlus)
        sign[0] = '+';
    else if (s.flags & kSpace)
        sign[0] = ' ';
    int width = s.width - (sign[0] ? 1 : 0);
    double magnitude = std::fabs(value);
    char text[kMaxPrecision + 400];
    // The exact decimal expansion rounded to the last digit, as the C library's conversions give it.
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text - 8, magnitude,
                      letter == 'f' ? std::chars_format::fixed : std::chars_format::scientific, precision);
    int n = r.ec == std::errc() ? int(r.ptr - text) : 0;
    text[n] = 0;
    const bool finite = std::isfinite(magnitude);
    if (finite && (s.flags & kAlt) && precision == 0) {
        // '#' keeps the point: "3." and "3.e+000".
        char* e = std::strchr(text, 'e');
        int at = e ? int(e - text) : n;
        std::memmove(text + at + 1, text + at, size_t(n - at + 1));
        text[at] = '.';
        ++n;
    }
    if (letter != 'f' && finite) {
        // The exponent has at least three digits: 1.500000e+003.
        char* e = std::strchr(text, 'e');
        if (e != nullptr) {
            int exponent = std::atoi(e + 1);
            char* q = e;
            *q++ = 'e';
            *q++ = exponent < 0 ? '-' : '+';
            unsigned a = unsigned(exponent < 0 ? -exponent : exponent);
            char d[8];
            int k = 0;
            do {
                d[k++] = char('0' + a % 10);
                a /= 10;
            } while (a != 0);
            while (k < 3)
                d[k++] = '0';
            while (k > 0)
                *q++ = d[--k];
            *q = 0;
            n = int(q - text);
        }
    }
    if (letter == 'E')
        for (int i = 0; i < n; ++i)
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = char(text[i] - 'a' + 'A');
    T digits[sizeof text];
    for (int i = 0; i < n; ++i)
        digits[i] = T(static_cast<unsigned char>(text[i]));
    int fill = width - n;
    if (fill < 0) fill = 0;
    EmitField(w, s.flags, fill, sign[0] ? sign : nullptr, nullptr, digits, n, nullptr);
}

template <typename T> void Engine<T>::ConvertGeneral(Writer* w, const Spec<T>& s, T letter, double value) {
    // The standard library prints the value; the width is applied here with the library's rules
    // so that no width can overrun a work area.
    char fmt[16];
    int f = 0;
    fmt[f++] = '%';
    if (s.flags & kPlus) fmt[f++] = '+';
    if (s.flags & kSpace) fmt[f++] = ' ';
    if (s.flags & kAlt) fmt[f++] = '#';
    if (s.hasPrecision) {
        fmt[f++] = '.';
        fmt[f++] = '*';
    }
    fmt[f++] = letter == 'G' ? 'G' : 'g';
    fmt[f] = 0;
    char text[kMaxPrecision + 400];
    int n = s.hasPrecision ? std::snprintf(text, sizeof text, fmt, s.precision, value)
                           : std::snprintf(text, sizeof text, fmt, value);
    if (n < 0) n = 0;
    if (n >= int(sizeof text)) n = int(sizeof text) - 1;
    T digits[sizeof text];
    for (int i = 0; i < n; ++i)
        digits[i] = T(static_cast<unsigned char>(text[i]));
    int fill = s.width > n ? s.width - n : 0;
    if (s.flags & kLeft) {
        PutRange(w, digits, n);
        PutRepeated(w, T(' '), fill);
    } else if ((s.flags & kZero) && std::isfinite(value)) {
        int signLen = (n > 0 && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
        PutRange(w, digits, signLen);
        PutRepeated(w, T('0'), fill);
        PutRange(w, digits + signLen, n - signLen);
    } else {
        PutRepeated(w, T(' '), fill);
        PutRange(w, digits, n);
    }
}

template <typename T> void Engine<T>::ConvertString(Writer* w, const Spec<T>& s, T letter, const void* ptr) {
    static const T kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    const long long limit = s.hasPrecision ? s.precision : -1;
    std::basic_string<T> converted;
    const T* text;
    size_t len;
    const bool own = (letter == 's');
    if (ptr == nullptr) {
        text = kNull;
        len = TextLength(kNull, limit);
    } else if (own) {
        text = static_cast<const T*>(ptr);
        len = TextLength(text, limit);
    } else if constexpr (sizeof(T) == 1) {
        // A wide string in narrow text: one byte per unit, nothing when a unit has no byte.
        std::string narrow;
        if (!NarrowOf(static_cast<const wchar_t*>(ptr), limit, &narrow)) return;
        converted = narrow;
        text = converted.c_str();
        len = converted.size();
    } else {
        const char* narrow = static_cast<const char*>(ptr);
        size_t n = TextLength(narrow, limit);
        converted.reserve(n);
        for (size_t i = 0; i < n; ++i)
            converted.push_back(T(static_cast<unsigned char>(narrow[i])));
        text = converted.c_str();
        len = n;
    }
    const bool quote = s.flags & kQuote;
    long long total = (long long)len + (quote ? 2 : 0);
    long long fill = s.width > total ? s.width - total : 0;
    if (!(s.flags & kLeft)) PutRepeated(w, T((s.flags & kZero) ? '0' : ' '), fill);
    if (quote) w->PutChar('"');
    PutRange(w, text, (long long)len);
    if (quote) w->PutChar('"');
    if (s.flags & kLeft) PutRepeated(w, T(' '), fill);
}

template <typename T> int RunEngine(va_list args, TBufferWriter<T>* writer, const T* format) {
    if (writer == nullptr) writer = &TNullBufferWriter<T>::Instance();
    if (format == nullptr) {
        writer->Terminate();
        return 0;
    }
    Engine<T> engine(format, writer);
    va_list copy;
    va_copy(copy, args);
    int r = engine.Run(copy);
    va_end(copy);
    return r;
}

template <typename T> int VFormatT(T* buffer, const T* format, va_list args, int capacity) {
    if (buffer == nullptr) return RunEngine<T>(args, nullptr, format);
    TMemBufferWriter<T> writer(buffer, capacity);
    return RunEngine<T>(args, &writer, format);
}

} // namespace

int VFormat(char* theBuffer, const char* theFormat, va_list theArgs, int theCapacity) {
    return VFormatT(theBuffer, theFormat, theArgs, theCapacity);
}
int VFormat(wchar_t* theBuffer, const wchar_t* theFormat, va_list theArgs, int theCapacity) {
    return VFormatT(theBuffer, theFormat, theArgs, theCapacity);
}

int Format(char* theBuffer, int theCapacity, const char* theFormat, ...) {
    va_list args;
    va_start(args, theFormat);
    int r = VFormatT(theBuffer, theFormat, args, theCapacity);
    va_end(args);
    return r;
}
int Format(wchar_t* theBuffer, int theCapacity, const wchar_t* theFormat, ...) {
    va_list args;
    va_start(args, theFormat);
    int r = VFormatT(theBuffer, theFormat, args, theCapacity);
    va_end(args);
    return r;
}

int FormatWithWriter(va_list theArgs, BufferWriter* theWriter, const char* theFormat) {
    return RunEngine<char>(theArgs, theWriter, theFormat);
}
int FormatWithWriter(va_list theArgs, WBufferWriter* theWriter, const wchar_t* theFormat) {
    return RunEngine<wchar_t>(theArgs, theWriter, theFormat);
}

} // namespace xprintf
