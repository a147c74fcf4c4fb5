#include "platform/crash/CrashCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace Sorvan::Platform {
namespace {

TEST(CrashCodes, SignalsMapToTheCodesAndNames) {
    struct Case {
        int signo, code;
        bool guard;
        uint32_t expected;
        const char* name; // null: the "Unknown exception" line
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005, "Access Violation"},
        {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD, "Stack Overflow"},
        {SIGBUS, BUS_ADRALN, false, 0x80000002, "Data Type Misalignment"},
        {SIGBUS, BUS_ADRERR, false, 0xC0000006, "In Page Error"},
        {SIGILL, ILL_ILLOPC, false, 0xC000001D, "Illegal Instruction"},
        {SIGTRAP, TRAP_BRKPT, false, 0x80000003, "Breakpoint"},
        {SIGFPE, FPE_INTDIV, false, 0xC0000094, "Integer Divide by Zero"},
        {SIGFPE, FPE_INTOVF, false, 0xC0000095, "Integer Overflow"},
        {SIGFPE, FPE_FLTDIV, false, 0xC000008E, "Divide by Zero"},
        {SIGFPE, FPE_FLTOVF, false, 0xC0000091, "Float Overflow"},
        {SIGFPE, FPE_FLTUND, false, 0xC0000093, "Float Underflow"},
        {SIGFPE, FPE_FLTRES, false, 0xC000008F, "Float Inexact Result"},
        {SIGFPE, FPE_FLTINV, false, 0xC0000090, "Float Invalid Operation"},
        {SIGFPE, FPE_FLTSUB, false, 0xC000008C, "Array Bounds Exceeded"},
        {SIGFPE, SI_USER, false, SIGFPE, nullptr},
        {SIGABRT, SI_TKILL, false, SIGABRT, nullptr},
    };
    for (const Case& c : cases) {
        uint32_t code = ExceptionCodeFor(c.signo, c.code, c.guard);
        EXPECT_EQ(code, c.expected) << c.signo << " " << c.code;
        const char* name = ExceptionNameOf(code);
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr) << name;
    }
}

TEST(CrashCodes, TheTableHoldsEveryNameOnce) {
    EXPECT_STREQ(ExceptionNameOf(0x40000005), "Segment Notification");
    EXPECT_STREQ(ExceptionNameOf(0x00000000), "Wait 0");
    EXPECT_STREQ(ExceptionNameOf(0xC000013A), "Ctrl+C Exit");
    EXPECT_EQ(ExceptionNameOf(0xC0000001), nullptr);
    EXPECT_EQ(ExceptionNameOf(0xFFFFFFFF), nullptr);
    int count = 0;
    for (const ExceptionName* e = kExceptionNames; e->code != 0xFFFFFFFF; ++e)
        ++count;
    EXPECT_EQ(count, 29);
}

} // namespace
} // namespace Sorvan::Platform
