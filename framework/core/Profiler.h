#pragma once
// Profiler sections: every component marks its costly work with these. Until
// the profiler is built they cost nothing.

namespace Sorvan {

inline void ProfilerBegin(const char* sectionName) { (void)sectionName; }
inline void ProfilerEnd() {}

// Marks a section for the life of a scope.
class ProfilerScope {
public:
    explicit ProfilerScope(const char* sectionName) { ProfilerBegin(sectionName); }
    ~ProfilerScope() { ProfilerEnd(); }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;
};

} // namespace Sorvan
