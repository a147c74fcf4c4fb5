#pragma once
// Reads an HTTP/1.x reply as its bytes arrive: the status line, the headers that frame the body, and
// a body that is chunked, of an announced length, or read until the connection closes. Each byte is
// looked at a bounded number of times, however the reply is cut into pieces.

#include "framework/core/HTTPTransfer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sorvan {

class HTTPReplyParser {
public:
    // The status line and headers together, and any one chunk-size line, stay below this.
    static constexpr size_t kMaxHeaderBytes = 64 * 1024;

    // maxContentLength: the longest body taken; a reply announcing or sending more is refused.
    explicit HTTPReplyParser(uint64_t maxContentLength);

    // Takes the next bytes received. Returns HTTP_RESULT_BUSY while more are wanted, otherwise the
    // final result (done, not found, bad status, truncated or bad reply); bytes after it are ignored.
    int Feed(const char* data, size_t size);
    // The connection closed: the final result. A body read until the close is done; anything else
    // that has not reached its end is truncated.
    int Close();

    int GetResult() const { return mResult; }
    // The body received so far; whole once the result is done.
    std::string& Content() { return mContent; }
    // The announced length, 0 without one.
    uint64_t GetContentLength() const { return mContentLength; }

private:
    enum class Stage { Headers, ChunkSize, ChunkData, ChunkEnd, LengthBody, CloseBody, Finished };

    void Run();
    bool NextLine(std::string* line);
    void HeaderLine(const std::string& line);
    void ChunkSizeLine(const std::string& line);
    void TakeBody(uint64_t* left);
    void Finish(int result);
    size_t Available() const { return mBuffer.size() - mPos; }

    uint64_t mMaxContentLength;
    int mResult = HTTP_RESULT_BUSY;
    Stage mStage = Stage::Headers;
    std::string mBuffer;  // received, not yet used from mPos on
    size_t mPos = 0;      // first byte not yet used
    size_t mScanFrom = 0; // no line end starts before this
    size_t mHeaderBytes = 0;
    bool mChunked = false;
    bool mHaveLength = false;
    uint64_t mContentLength = 0;
    uint64_t mLeft = 0; // of the announced length or of the open chunk
    std::string mContent;
};

} // namespace Sorvan
