#include "platform/crash/CrashStack.h"

#include <elfutils/libdwfl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>

namespace Sorvan::Platform {

namespace {

constexpr int kMaxFrames = 256;

// x86-64 DWARF register numbers of the dump's registers: rax, rdx, rcx, rbx, rsi, rdi, rbp, rsp, r8-r15,
// then the return address column (the program counter).
constexpr int kDwarfOrder[17] = {kRegRax, kRegRdx, kRegRcx, kRegRbx, kRegRsi, kRegRdi,
                                 kRegRbp, kRegRsp, kRegR8,  kRegR9,  kRegR10, kRegR11,
                                 kRegR12, kRegR13, kRegR14, kRegR15, kRegRip};

bool ReadSaved(const CrashDump& dump, uint64_t address, uint64_t& out) {
    if (address < dump.stackAddress || address - dump.stackAddress > dump.stack.size() ||
        dump.stack.size() - (address - dump.stackAddress) < 8)
        return false;
    std::memcpy(&out, dump.stack.data() + (address - dump.stackAddress), 8);
    return true;
}

pid_t NextThread(Dwfl*, void* arg, void** threadArg) {
    if (*threadArg) return 0;
    *threadArg = arg;
    const CrashDump* dump = static_cast<const CrashDump*>(arg);
    return dump->threadId ? static_cast<pid_t>(dump->threadId) : 1;
}

bool MemoryRead(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* arg) {
    uint64_t v;
    if (!ReadSaved(*static_cast<const CrashDump*>(arg), address, v)) return false;
    *result = v;
    return true;
}

bool InitialRegisters(Dwfl_Thread* thread, void* arg) {
    const CrashDump* dump = static_cast<const CrashDump*>(arg);
    Dwarf_Word regs[17];
    for (int i = 0; i < 17; ++i)
        regs[i] = dump->registers[kDwarfOrder[i]];
    if (!dwfl_thread_state_registers(thread, 0, 17, regs)) return false;
    dwfl_thread_state_register_pc(thread, dump->registers[kRegRip]);
    return true;
}

const Dwfl_Thread_Callbacks kThreadCallbacks = {NextThread,       nullptr, MemoryRead,
                                                InitialRegisters, nullptr, nullptr};

char* gDebugInfoPath = nullptr;
const Dwfl_Callbacks kCallbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                   &gDebugInfoPath};

// One session over the crashed process's modules, as its saved map lists them.
class Session {
public:
    explicit Session(const CrashDump& dump) {
        mDwfl = dwfl_begin(&kCallbacks);
        if (!mDwfl) return;
        FILE* maps = fmemopen(const_cast<char*>(dump.maps.data()), dump.maps.size(), "r");
        bool reported = maps && dump.maps.size() > 0 && dwfl_linux_proc_maps_report(mDwfl, maps) == 0;
        if (maps) std::fclose(maps);
        if (!reported || dwfl_report_end(mDwfl, nullptr, nullptr) != 0) {
            dwfl_end(mDwfl);
            mDwfl = nullptr;
        }
    }
    ~Session() {
        if (mDwfl) dwfl_end(mDwfl);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Dwfl* Get() const { return mDwfl; }

    void Describe(uint64_t pc, CrashFrame& f) const {
        f.pc = pc;
        f.file = "(Unknown File Name)";
        if (!mDwfl) return;
        Dwfl_Module* module = dwfl_addrmodule(mDwfl, pc);
        if (!module) return;
        const char* mainFile = nullptr;
        const char* name =
            dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, nullptr);
        f.modulePath = mainFile ? mainFile : name ? name : "";
        Dwarf_Addr relative = pc, bias = 0;
        if (Elf_Scn* section = dwfl_module_address_section(module, &relative, &bias)) {
            f.section = static_cast<uint32_t>(elf_ndxscn(section));
            f.offset = relative;
        }
        GElf_Off symbolOffset = 0;
        GElf_Sym symbol;
        if (const char* s =
                dwfl_module_addrinfo(module, pc, &symbolOffset, &symbol, nullptr, nullptr, nullptr)) {
            f.haveSymbol = true;
            f.symbol = Demangle(s);
            f.symbolOffset = symbolOffset;
        }
        if (Dwfl_Line* line = dwfl_module_getsrc(module, pc)) {
            Dwarf_Addr lineAddress = 0;
            int lineNumber = 0;
            if (const char* file =
                    dwfl_lineinfo(line, &lineAddress, &lineNumber, nullptr, nullptr, nullptr)) {
                f.file = file;
                f.line = lineNumber;
                f.lineOffset = pc - lineAddress;
            }
        }
    }

private:
    Dwfl* mDwfl = nullptr;
};

struct WalkState {
    const Session* session;
    std::vector<CrashFrame>* frames;
};

int OnFrame(Dwfl_Frame* state, void* arg) {
    auto* w = static_cast<WalkState*>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    if (!dwfl_frame_pc(state, &pc, &activation)) return DWARF_CB_ABORT;
    if (pc == 0) return DWARF_CB_ABORT;
    CrashFrame f;
    // Return addresses point after the call; the call itself is what the caller was doing.
    uint64_t lookup = w->frames->empty() ? pc : pc - 1;
    w->session->Describe(lookup, f);
    Dwarf_Word sp = 0;
    if (dwfl_frame_reg(state, 7, &sp) == 0) f.frame = sp;
    w->frames->push_back(f);
    return static_cast<int>(w->frames->size()) >= kMaxFrames ? DWARF_CB_ABORT : DWARF_CB_OK;
}

std::string Hex(uint64_t v, int digits) {
    char t[32];
    std::snprintf(t, sizeof t, "%0*llX", digits, static_cast<unsigned long long>(v));
    return t;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string Demangle(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : name;
}

std::vector<CrashFrame> WalkCrashStack(const CrashDump& dump) {
    std::vector<CrashFrame> frames;
    Session session(dump);
    if (!session.Get()) return frames;
    CrashDump* arg = const_cast<CrashDump*>(&dump);
    pid_t pid = dump.pid > 0 ? dump.pid : 1;
    if (!dwfl_attach_state(session.Get(), nullptr, pid, &kThreadCallbacks, arg)) return frames;
    WalkState state{&session, &frames};
    pid_t tid = dump.threadId ? static_cast<pid_t>(dump.threadId) : 1;
    dwfl_getthread_frames(session.Get(), tid, OnFrame, &state);
    return frames;
}

std::vector<CrashFrame> WalkCrashFramePointers(const CrashDump& dump) {
    std::vector<CrashFrame> frames;
    Session session(dump);
    uint64_t pc = dump.registers[kRegRip], frame = dump.registers[kRegRbp];
    while (static_cast<int>(frames.size()) < kMaxFrames) {
        CrashFrame f;
        session.Describe(pc, f);
        f.frame = frame;
        frames.push_back(f);
        uint64_t next = 0, ret = 0;
        if (frame % 8 != 0 || !ReadSaved(dump, frame, next) || !ReadSaved(dump, frame + 8, ret)) break;
        if (next % 8 != 0 || next <= frame || ret == 0) break;
        pc = ret;
        frame = next;
    }
    return frames;
}

std::string FormatCrashFrames(const std::vector<CrashFrame>& frames, bool withSymbols) {
    std::string out;
    char line[64];
    for (const CrashFrame& f : frames) {
        if (!withSymbols) {
            out += Hex(f.pc, 16) + "  " + Hex(f.frame, 16) + "  " + Hex(f.section, 4) + ":" +
                   Hex(f.offset, 8) + " " + BaseName(f.modulePath) + "\r\n";
            continue;
        }
        out += Hex(f.frame, 16) + " " + Hex(f.pc, 16) + " ";
        if (f.haveSymbol) {
            std::snprintf(line, sizeof line, "(%d)+0x%08llX]\r\n", f.line,
                          static_cast<unsigned long long>(f.lineOffset));
            out += f.symbol + "+" + Hex(f.symbolOffset, 1) + " [" + f.file + line;
        } else {
            out += Hex(f.section, 4) + ":" + Hex(f.offset, 8) + " " + BaseName(f.modulePath) + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

} // namespace Sorvan::Platform
