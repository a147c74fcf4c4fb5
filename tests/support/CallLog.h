#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace Sorvan::Test {

// An ordered record of calls made on fakes, shared by the fakes of one test.
class CallLog {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.push_back(entry);
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }
    // Entries that start with `prefix`, in order.
    std::vector<std::string> With(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> out;
        for (const auto& e : mEntries)
            if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
        return out;
    }
    int Count(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mMutex);
        int n = 0;
        for (const auto& e : mEntries)
            n += (e == entry);
        return n;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.clear();
    }
    // One letter per call, for compact sequences ("UUUD").
    std::string Letters(const std::vector<std::pair<std::string, char>>& map) {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string s;
        for (const auto& e : mEntries)
            for (const auto& m : map)
                if (e == m.first) s += m.second;
        return s;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mEntries;
};

} // namespace Sorvan::Test
