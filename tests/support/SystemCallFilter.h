#pragma once
// A seccomp filter that meets the system calls named with one action (a kill, an error) and lets every
// other call through. Installed in a child process: it stays for the rest of that process's life. Header
// only, so the kill tool can use it.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Sorvan::Testing {

// False when the filter could not be installed (or more than 16 calls are named). `action` is a
// SECCOMP_RET_ value, such as SECCOMP_RET_KILL_PROCESS or SECCOMP_RET_ERRNO | EROFS. It allocates
// nothing, so a child forked from a program with threads may call it.
inline bool InstallSystemCallFilter(std::initializer_list<long> calls, uint32_t action) {
    constexpr size_t kMaxCalls = 16;
    if (calls.size() > kMaxCalls) return false;
    sock_filter filter[kMaxCalls + 3];
    size_t at = 0;
    filter[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
    // Each match jumps over the matches after it and the allowing return, to the action.
    for (long call : calls) {
        const size_t later = calls.size() - at; // matches after this one
        filter[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call),
                                static_cast<uint8_t>(later + 1), 0);
    }
    filter[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    filter[at++] = BPF_STMT(BPF_RET | BPF_K, action);
    sock_fprog program = {static_cast<unsigned short>(at), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace Sorvan::Testing
