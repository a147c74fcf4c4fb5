#include "platform/crash/CrashDump.h"

#include <cstring>

namespace Sorvan::Platform {

namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutRecord(std::string& out, uint32_t tag, const std::string& bytes) {
    PutU32(out, tag);
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
}

uint64_t GetLE(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Walks tag-length-value records; false when one runs past the end.
template <typename Visit> bool ForEachRecord(const uint8_t* p, size_t size, bool needEnd, Visit visit) {
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 8) return false;
        uint32_t tag = static_cast<uint32_t>(GetLE(p + pos, 4));
        uint32_t length = static_cast<uint32_t>(GetLE(p + pos + 4, 4));
        pos += 8;
        if (length > size - pos) return false;
        if (tag == kDumpEnd && needEnd) return length == 0 && pos == size;
        if (!visit(tag, p + pos, length)) return false;
        pos += length;
    }
    return !needEnd;
}

} // namespace

std::string EncodeCrashReportInfo(const CrashReportInfo& info) {
    std::string out;
    PutRecord(out, kInfoProduct, info.productName);
    PutRecord(out, kInfoVersion, info.productVersion);
    for (const auto& [name, value] : info.fields)
        PutRecord(out, kInfoField, name + std::string(1, '\0') + value);
    PutRecord(out, kInfoAppLines, info.appLines);
    if (!info.demoPath.empty()) {
        PutRecord(out, kInfoDemoPath, info.demoPath);
        PutRecord(out, kInfoDemoHeader, info.demoHeader);
    }
    if (!info.crashDemoFile.empty()) PutRecord(out, kInfoCrashDemoFile, info.crashDemoFile);
    PutRecord(out, kInfoWindowText, info.windowText);
    PutRecord(out, kInfoPromptText, info.promptText);
    PutRecord(out, kInfoFailedText, info.failedText);
    PutRecord(out, kInfoReportURL, info.reportURL);
    return out;
}

bool DecodeCrashReportInfo(const std::string& bytes, CrashReportInfo& out, std::string& error) {
    out = CrashReportInfo();
    out.hasApplication = true;
    bool ok = ForEachRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false,
                            [&](uint32_t tag, const uint8_t* p, uint32_t n) {
                                std::string v(reinterpret_cast<const char*>(p), n);
                                switch (tag) {
                                case kInfoProduct:
                                    out.productName = v;
                                    break;
                                case kInfoVersion:
                                    out.productVersion = v;
                                    break;
                                case kInfoField: {
                                    size_t nul = v.find('\0');
                                    if (nul == std::string::npos) return false;
                                    out.fields[v.substr(0, nul)] = v.substr(nul + 1);
                                    break;
                                }
                                case kInfoAppLines:
                                    out.appLines = v;
                                    break;
                                case kInfoDemoPath:
                                    out.demoPath = v;
                                    break;
                                case kInfoDemoHeader:
                                    out.demoHeader = v;
                                    break;
                                case kInfoCrashDemoFile:
                                    out.crashDemoFile = v;
                                    break;
                                case kInfoWindowText:
                                    out.windowText = v;
                                    break;
                                case kInfoPromptText:
                                    out.promptText = v;
                                    break;
                                case kInfoFailedText:
                                    out.failedText = v;
                                    break;
                                case kInfoReportURL:
                                    out.reportURL = v;
                                    break;
                                default:
                                    break; // a later writer's record
                                }
                                return true;
                            });
    if (!ok) error = "the report information is damaged";
    return ok;
}

bool ReadCrashDump(const uint8_t* data, size_t size, CrashDump& out, std::string& error) {
    out = CrashDump();
    if (size > kMaxCrashDumpBytes) {
        error = "the dump is too large";
        return false;
    }
    if (size < sizeof kCrashDumpMagic || std::memcmp(data, kCrashDumpMagic, sizeof kCrashDumpMagic) != 0) {
        error = "not a crash dump";
        return false;
    }
    bool haveRegisters = false, haveSignal = false, haveMaps = false, haveExceptionLine = false;
    std::string infoError;
    auto text = [](const uint8_t* p, uint32_t n) { return std::string(reinterpret_cast<const char*>(p), n); };
    bool ok = ForEachRecord(data + sizeof kCrashDumpMagic, size - sizeof kCrashDumpMagic, true,
                            [&](uint32_t tag, const uint8_t* p, uint32_t n) {
                                switch (tag) {
                                case kDumpRegisters:
                                    if (n != kCrashRegisterCount * 8) return false;
                                    for (size_t i = 0; i < kCrashRegisterCount; ++i)
                                        out.registers[i] = GetLE(p + 8 * i, 8);
                                    haveRegisters = true;
                                    break;
                                case kDumpSignal:
                                    if (n != 28) return false;
                                    out.signal = static_cast<int32_t>(GetLE(p, 4));
                                    out.signalCode = static_cast<int32_t>(GetLE(p + 4, 4));
                                    out.faultAddress = GetLE(p + 8, 8);
                                    out.exceptionCode = static_cast<uint32_t>(GetLE(p + 16, 4));
                                    out.threadId = static_cast<uint32_t>(GetLE(p + 20, 4));
                                    out.pid = static_cast<int32_t>(GetLE(p + 24, 4));
                                    haveSignal = true;
                                    break;
                                case kDumpStack:
                                    if (n < 8) return false;
                                    out.stackAddress = GetLE(p, 8);
                                    out.stack = text(p + 8, n - 8);
                                    if (out.stackAddress + out.stack.size() < out.stackAddress) return false;
                                    break;
                                case kDumpMaps:
                                    out.maps = text(p, n);
                                    haveMaps = true;
                                    break;
                                case kDumpExceptionLine:
                                    out.exceptionLine = text(p, n);
                                    haveExceptionLine = true;
                                    break;
                                case kDumpUncaughtType:
                                    out.uncaughtType = text(p, n);
                                    break;
                                case kDumpModuleLines:
                                    out.moduleLines = text(p, n);
                                    break;
                                case kDumpTail:
                                    out.tail = text(p, n);
                                    break;
                                case kDumpErrorTitle:
                                    out.errorTitle = text(p, n);
                                    break;
                                case kDumpReportInfo:
                                    if (!DecodeCrashReportInfo(text(p, n), out.info, infoError)) return false;
                                    break;
                                case kDumpCrashTextPath:
                                    out.crashTextPath = text(p, n);
                                    break;
                                case kDumpNotifyFd:
                                    if (n != 4) return false;
                                    out.notifyFd = static_cast<int32_t>(GetLE(p, 4));
                                    break;
                                case kDumpProgramPath:
                                    out.programPath = text(p, n);
                                    break;
                                case kDumpDemoPath:
                                    out.demoPath = text(p, n);
                                    break;
                                default:
                                    break; // a later writer's record
                                }
                                return true;
                            });
    if (!ok) {
        error = infoError.empty() ? "the dump is truncated or damaged" : infoError;
        return false;
    }
    if (!haveRegisters || !haveSignal || !haveMaps || !haveExceptionLine) {
        error = "the dump lacks a required record";
        return false;
    }
    return true;
}

} // namespace Sorvan::Platform
