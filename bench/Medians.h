#pragma once
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace BenchMedians {

// Median seconds of one call over rounds in which the two sides alternate, so both see the same load; the
// side that goes first turns every round, so neither always runs after the other (and inherits its caches).
template <typename F, typename G> std::pair<double, double> Medians(F ours, G floor, int rounds = 41) {
    auto timeOf = [](auto& f) {
        auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            a.push_back(timeOf(ours));
            b.push_back(timeOf(floor));
        } else {
            b.push_back(timeOf(floor));
            a.push_back(timeOf(ours));
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

} // namespace BenchMedians
