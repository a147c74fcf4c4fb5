#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/resources/Buffer.h"

#include <cstdint>
#include <string>

namespace Sorvan {

// Curve records of saved boards: tag 0 unset, 1 constant, 2 every field.
void WriteCurve(const CurvedVal& curve, Buffer& out);
// False (the curve as it was) for an unknown tag or a record cut short.
bool ReadCurve(CurvedVal& curve, Buffer& in);
// The 8-byte double of older readers, rounded to single precision.
// Belongs to the saved state's stated readers; nothing in this game calls it: ReadCurve keeps the doubles
// whole.
float ReadFloatDouble(Buffer& in);

// Whole bytes between the read position and the end of the data.
int64_t BytesLeft(const Buffer& in);

// The field lists of saved boards and replay records are written once, as templates over one of
// these two: the writer writes each field, the reader reads it checked and, when it commits, stores
// it. A reader that does not commit only validates, so a state is proved whole before anything of
// the board changes.
class SaveStateWriter {
public:
    SaveStateWriter(Buffer& out, int version) : out(out), version(version) {}

    void Long(const int32_t& v) { out.WriteLong(v); }
    void ULong(const uint32_t& v) { out.WriteLong(static_cast<int32_t>(v)); }
    void Short(const int32_t& v) { out.WriteShort(static_cast<int16_t>(v)); }
    void Byte(const int32_t& v) { out.WriteByte(static_cast<uint8_t>(v)); }
    void SByte(const int32_t& v) { out.WriteByte(static_cast<uint8_t>(static_cast<int8_t>(v))); }
    void Bool(const bool& v) { out.WriteBoolean(v); }
    void Float(const float& v) { out.WriteBytes(&v, 4); }
    void Curve(const CurvedVal& c) { WriteCurve(c, out); }
    void Text(const std::wstring& t) { out.WriteUTF8String(t); }
    void Zeros(int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.WriteByte(0);
    }
    // Fields the reader needs whether it commits or not (ids, counts, flags that shape what follows).
    int32_t LongValue(int32_t v) {
        out.WriteLong(v);
        return v;
    }
    int32_t ShortValue(int32_t v) {
        out.WriteShort(static_cast<int16_t>(v));
        return v;
    }
    bool BoolValue(bool v) {
        out.WriteBoolean(v);
        return v;
    }
    static constexpr bool kReading = false;

    Buffer& out;
    int version;
    bool ok = true;
};

class SaveStateReader {
public:
    SaveStateReader(Buffer& in, int version, bool commit) : in(in), version(version), commit(commit) {}

    bool Take(int64_t bytes) {
        if (ok && BytesLeft(in) < bytes) ok = false;
        return ok;
    }
    void Long(int32_t& v) { Store(v, Take(4) ? in.ReadLong() : 0); }
    void ULong(uint32_t& v) { Store(v, Take(4) ? static_cast<uint32_t>(in.ReadLong()) : 0u); }
    void Short(int32_t& v) { Store(v, Take(2) ? static_cast<int32_t>(in.ReadShort()) : 0); }
    void Byte(int32_t& v) { Store(v, Take(1) ? static_cast<int32_t>(in.ReadByte()) : 0); }
    void SByte(int32_t& v) {
        Store(v, Take(1) ? static_cast<int32_t>(static_cast<int8_t>(in.ReadByte())) : 0);
    }
    void Bool(bool& v) { Store(v, Take(1) ? in.ReadByte() != 0 : false); }
    void Float(float& v) {
        float f = 0;
        if (Take(4)) in.ReadBytes(&f, 4);
        Store(v, f);
    }
    void Curve(CurvedVal& c) {
        CurvedVal read;
        if (ok && !ReadCurve(read, in)) ok = false;
        if (ok && commit) c = read;
    }
    void Text(std::wstring& t);
    void Zeros(int bytes) {
        if (Take(bytes)) in.SetReadBitPos(in.GetReadBitPos() + 8 * static_cast<int64_t>(bytes));
    }
    int32_t LongValue(int32_t) { return Take(4) ? in.ReadLong() : 0; }
    int32_t ShortValue(int32_t) { return Take(2) ? in.ReadShort() : 0; }
    bool BoolValue(bool) { return Take(1) ? in.ReadByte() != 0 : false; }
    static constexpr bool kReading = true;
    // A count whose records (of at least recordBytes each) must fit in what is left.
    int Count(int value, int64_t recordBytes) {
        if (value < 0 || (ok && static_cast<int64_t>(value) * recordBytes > BytesLeft(in))) ok = false;
        return ok ? value : 0;
    }

    Buffer& in;
    int version;
    bool commit;
    bool ok = true;

private:
    template <class T> void Store(T& field, T value) {
        if (ok && commit) field = value;
    }
};

} // namespace Sorvan
