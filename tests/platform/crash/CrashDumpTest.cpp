#include "platform/crash/CrashDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Sorvan::Platform {
namespace {

void U32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

void U64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(v >> (8 * i));
}

void Record(std::string& out, uint32_t tag, const std::string& bytes) {
    U32(out, tag);
    U32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
}

// A dump as the handler writes one.
std::string SampleDump(bool withEnd = true) {
    std::string d(kCrashDumpMagic, sizeof kCrashDumpMagic);
    std::string regs;
    for (size_t i = 0; i < kCrashRegisterCount; ++i)
        U64(regs, 0x1000 + i);
    Record(d, kDumpRegisters, regs);
    std::string sig;
    U32(sig, SIGSEGV);
    U32(sig, 1);
    U64(sig, 0);
    U32(sig, 0xC0000005);
    U32(sig, 4242);
    U32(sig, 4241);
    Record(d, kDumpSignal, sig);
    std::string stack;
    U64(stack, 0x7ffe0000);
    stack += std::string(16, 'S');
    Record(d, kDumpStack, stack);
    Record(d, kDumpMaps, "55d0-55e0 r-xp 00000000 08:01 1 /bin/x\n");
    Record(d, kDumpExceptionLine, "Exception: Access Violation\r\n");
    Record(d, 99, "a record of a later writer");
    CrashReportInfo info;
    info.productName = "Prod";
    info.productVersion = "1.2";
    info.fields = {{"buildnum", "7"}, {"referid", ""}};
    info.appLines = "Product: Prod\r\n";
    info.demoPath = "/d/x.dmo";
    info.demoHeader = std::string("\x78\xEF\0\x01", 4);
    info.crashDemoFile = "/d/other.dmo";
    info.windowText = "W";
    info.reportURL = "https://example.invalid/r";
    Record(d, kDumpReportInfo, EncodeCrashReportInfo(info));
    std::string fd;
    U32(fd, 7);
    Record(d, kDumpNotifyFd, fd);
    if (withEnd) Record(d, kDumpEnd, "");
    return d;
}

bool Read(const std::string& bytes, CrashDump& dump, std::string& error) {
    return ReadCrashDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, error);
}

TEST(CrashDump, AWholeDumpReadsBack) {
    CrashDump dump;
    std::string error;
    ASSERT_TRUE(Read(SampleDump(), dump, error)) << error;
    EXPECT_EQ(dump.registers[0], 0x1000u);
    EXPECT_EQ(dump.registers[kRegRip], 0x1000u + kRegRip);
    EXPECT_EQ(dump.signal, SIGSEGV);
    EXPECT_EQ(dump.exceptionCode, 0xC0000005u);
    EXPECT_EQ(dump.threadId, 4242u);
    EXPECT_EQ(dump.pid, 4241);
    EXPECT_EQ(dump.stackAddress, 0x7ffe0000u);
    EXPECT_EQ(dump.stack, std::string(16, 'S'));
    EXPECT_EQ(dump.notifyFd, 7);
    EXPECT_TRUE(dump.info.hasApplication);
    EXPECT_EQ(dump.info.productVersion, "1.2");
    EXPECT_EQ(dump.info.fields, (std::map<std::string, std::string>{{"buildnum", "7"}, {"referid", ""}}));
    EXPECT_EQ(dump.info.demoHeader, std::string("\x78\xEF\0\x01", 4));
    EXPECT_EQ(dump.info.crashDemoFile, "/d/other.dmo");
    EXPECT_EQ(dump.info.reportURL, "https://example.invalid/r");
    EXPECT_FALSE(CrashDump().info.hasApplication);
}

TEST(CrashDump, MalformedAndTruncatedDumpsAreRefused) {
    std::string whole = SampleDump();
    CrashDump dump;
    std::string error;
    // Every cut short of the end record is refused.
    for (size_t n = 0; n < whole.size(); ++n) {
        error.clear();
        EXPECT_FALSE(Read(whole.substr(0, n), dump, error)) << n;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(Read(SampleDump(false), dump, error));
    std::string badMagic = whole;
    badMagic[0] = 'X';
    EXPECT_FALSE(Read(badMagic, dump, error));
    EXPECT_EQ(error, "not a crash dump");
    // Bytes after the end record.
    EXPECT_FALSE(Read(whole + "x", dump, error));
    // A record longer than what is left.
    std::string longRecord(kCrashDumpMagic, sizeof kCrashDumpMagic);
    U32(longRecord, kDumpMaps);
    U32(longRecord, 0xFFFFFFF0u);
    EXPECT_FALSE(Read(longRecord, dump, error));
    // A register record of the wrong size, a missing required record.
    std::string shortRegs(kCrashDumpMagic, sizeof kCrashDumpMagic);
    Record(shortRegs, kDumpRegisters, std::string(8, '\0'));
    Record(shortRegs, kDumpEnd, "");
    EXPECT_FALSE(Read(shortRegs, dump, error));
    std::string nothing(kCrashDumpMagic, sizeof kCrashDumpMagic);
    Record(nothing, kDumpEnd, "");
    EXPECT_FALSE(Read(nothing, dump, error));
    EXPECT_EQ(error, "the dump lacks a required record");
    // A field record without its separator.
    std::string badInfo(kCrashDumpMagic, sizeof kCrashDumpMagic);
    std::string info;
    Record(info, kInfoField, "no separator");
    Record(badInfo, kDumpReportInfo, info);
    Record(badInfo, kDumpEnd, "");
    EXPECT_FALSE(Read(badInfo, dump, error));
    EXPECT_EQ(error, "the report information is damaged");
}

} // namespace
} // namespace Sorvan::Platform
