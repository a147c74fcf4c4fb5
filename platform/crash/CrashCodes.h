#pragma once
// Exception codes and their names as the crash text shows them. The signals of this system map onto the
// codes the crash text and the report server know. Usable inside the signal handler: no allocation.

#include <csignal>
#include <cstdint>

namespace Sorvan::Platform {

struct ExceptionName {
    uint32_t code;
    const char* name;
};

// Ended by code 0xFFFFFFFF.
inline constexpr ExceptionName kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

// The name of a code; null for a code missing from the table.
inline const char* ExceptionNameOf(uint32_t code) {
    for (const ExceptionName* e = kExceptionNames; e->code != 0xFFFFFFFF; ++e)
        if (e->code == code) return e->name;
    return nullptr;
}

// The code of a signal, by its si_code. A signal with no code of its own answers its own number, which no
// name stands for, so the crash text calls it an unknown exception.
inline uint32_t ExceptionCodeFor(int signo, int siCode, bool inStackGuard) {
    switch (signo) {
    case SIGSEGV:
        return inStackGuard ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
        return siCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return 0xC000001D;
    case SIGTRAP:
        return 0x80000003;
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTINV:
            return 0xC0000090;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return static_cast<uint32_t>(signo);
        }
    default:
        return static_cast<uint32_t>(signo);
    }
}

} // namespace Sorvan::Platform
