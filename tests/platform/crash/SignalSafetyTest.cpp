// The code that runs inside the crash handler may only call what is safe in a signal handler: its
// objects' undefined symbols must all be on this list.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::set<std::string> kSafe = {
    // system calls the signal-safety list names
    "write",
    "read",
    "open",
    "close",
    "lseek",
    "rename",
    "pipe",
    "_Fork",
    "execve",
    "waitpid",
    "poll",
    "clock_gettime",
    "sigaction",
    "sigprocmask",
    "raise",
    "_exit",
    "getpid",
    // one system call without locks: the thread's id
    "gettid",
    // plain copies and the thread's error number
    "memcpy",
    "memmove",
    "memset",
    "strlen",
    "__errno_location",
    // data, not calls
    "environ",
    "_GLOBAL_OFFSET_TABLE_",
};

std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, separator))
        if (!item.empty()) out.push_back(item);
    return out;
}

std::string ObjectNamed(const char* objects, const std::string& name) {
    for (const std::string& o : Split(objects, ':'))
        if (o.size() >= name.size() && o.compare(o.size() - name.size(), name.size(), name) == 0) return o;
    return std::string();
}

std::vector<std::string> Imports(const std::string& object) {
    std::vector<std::string> out;
    std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -u '" + object + "'").c_str(), "r"), pclose);
    if (!nm) return out;
    std::array<char, 512> line;
    while (fgets(line.data(), line.size(), nm.get())) {
        std::vector<std::string> words = Split(std::string(line.data()), ' ');
        if (words.size() >= 2 && words[0] == "U") {
            std::string name = words[1];
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            out.push_back(name);
        }
    }
    return out;
}

TEST(SignalSafety, TheHandlerImportsOnlySafeFunctions) {
    std::string handler = ObjectNamed(CRASH_OBJECTS, "CrashSignal.cpp.o");
    ASSERT_FALSE(handler.empty()) << CRASH_OBJECTS;
    std::vector<std::string> imports = Imports(handler);
    ASSERT_FALSE(imports.empty());
    for (const std::string& name : imports) {
        // The prepared state lives in the handler's own component.
        if (name.find("gCrashPrepared") != std::string::npos) continue;
        EXPECT_TRUE(kSafe.count(name)) << name << " is called inside the crash handler";
    }
}

TEST(SignalSafety, TheApplicationsDemoWriterImportsNothingUnsafe) {
    std::string writer = ObjectNamed(APP_OBJECTS, "CrashDemoWriter.cpp.o");
    ASSERT_FALSE(writer.empty()) << APP_OBJECTS;
    for (const std::string& name : Imports(writer)) {
        // Its vtable's type information is data; its deleting destructor (operator delete) sits in the
        // vtable but never runs in the handler.
        if (name.rfind("_ZTV", 0) == 0 || name.rfind("_ZTI", 0) == 0 || name == "_ZdlPvm") continue;
        EXPECT_TRUE(kSafe.count(name)) << name << " is called inside the crash handler";
    }
}

} // namespace
