// How the reply parser's cost grows with the reply: the transfer hands it 256 bytes per receive, and
// a parser that looks at the whole header again on each receive grows with the square of its length.
// No library parses a reply fed in pieces this way, so the figures are ours at three sizes; the ratio
// of the largest to the smallest is 4 when the cost is linear (16 when it is quadratic).
#include "framework/core/HTTPReplyParser.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Sorvan::HTTPReplyParser;

constexpr size_t kPiece = 256; // what the transfer receives at a time

// A reply whose header holds one long line, as large as the parser takes: the case that was slow.
std::string LongHeaderReply(size_t headerBytes) {
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX-Padding: ";
    reply.append(headerBytes - reply.size() - 4, 'x');
    reply += "\r\n\r\nbody";
    return reply;
}

// A chunked body of 4 KB chunks.
std::string ChunkedReply(size_t bodyBytes) {
    std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t sent = 0; sent < bodyBytes; sent += 4096)
        reply += "1000\r\n" + std::string(4096, 'b') + "\r\n";
    return reply + "0\r\n\r\n";
}

int ParseInPieces(const std::string& reply) {
    HTTPReplyParser parser(64u << 20);
    int result = Sorvan::HTTP_RESULT_BUSY;
    for (size_t at = 0; at < reply.size() && result == Sorvan::HTTP_RESULT_BUSY; at += kPiece)
        result = parser.Feed(reply.data() + at, std::min(kPiece, reply.size() - at));
    return result;
}

void BM_HTTPReply_LongHeader(benchmark::State& state) {
    std::string reply = LongHeaderReply(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseInPieces(reply));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_HTTPReply_LongHeader)->Arg(16 << 10)->Arg(32 << 10)->Arg(HTTPReplyParser::kMaxHeaderBytes);

void BM_HTTPReply_Chunked(benchmark::State& state) {
    std::string reply = ChunkedReply(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseInPieces(reply));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_HTTPReply_Chunked)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20);

// The three sizes alternately in one loop, so all see the same machine load; the counter is the time
// of the largest over the smallest (4 for linear cost).
template <std::string (*Make)(size_t)> void Growth(benchmark::State& state, size_t smallest) {
    using Clock = std::chrono::steady_clock;
    const size_t sizes[] = {smallest, smallest * 2, smallest * 4};
    std::vector<std::string> replies;
    for (size_t s : sizes) {
        replies.push_back(Make(s));
        if (ParseInPieces(replies.back()) != Sorvan::HTTP_RESULT_DONE) {
            state.SkipWithError("a reply of the benchmark is refused");
            return;
        }
    }
    std::vector<double> times[3];
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            auto t0 = Clock::now();
            benchmark::DoNotOptimize(ParseInPieces(replies[size_t(i)]));
            times[i].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    double medians[3];
    for (int i = 0; i < 3; ++i) {
        auto& t = times[i];
        std::nth_element(t.begin(), t.begin() + long(t.size() / 2), t.end());
        medians[i] = t[t.size() / 2];
    }
    state.counters["small_us"] = medians[0];
    state.counters["middle_us"] = medians[1];
    state.counters["large_us"] = medians[2];
    state.counters["large_over_small"] = medians[2] / medians[0];
}

void BM_HTTPReply_HeaderGrowth(benchmark::State& state) {
    Growth<LongHeaderReply>(state, HTTPReplyParser::kMaxHeaderBytes / 4);
}
BENCHMARK(BM_HTTPReply_HeaderGrowth)->MinTime(1.0);

void BM_HTTPReply_BodyGrowth(benchmark::State& state) {
    Growth<ChunkedReply>(state, 1 << 20);
}
BENCHMARK(BM_HTTPReply_BodyGrowth)->MinTime(1.0);

} // namespace
