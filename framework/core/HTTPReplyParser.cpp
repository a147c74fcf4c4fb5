#include "framework/core/HTTPReplyParser.h"

#include "framework/core/StringUtil.h"

#include <algorithm>

namespace Sorvan {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& s, size_t from, size_t to) {
    while (from < to && IsSpace(s[from]))
        ++from;
    while (to > from && IsSpace(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

int DigitValue(char c, int base) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    return v < base ? v : -1;
}

enum class Number { Ok, NotANumber, TooLarge };

// Digits only, at least one; a value past 64 bits is too large rather than wrapped.
Number ParseUnsigned(const std::string& text, int base, uint64_t* out) {
    if (text.empty()) return Number::NotANumber;
    uint64_t value = 0;
    for (char c : text) {
        int d = DigitValue(c, base);
        if (d < 0) return Number::NotANumber;
        if (value > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return Number::TooLarge;
        value = value * uint64_t(base) + uint64_t(d);
    }
    *out = value;
    return Number::Ok;
}

} // namespace

HTTPReplyParser::HTTPReplyParser(uint64_t maxContentLength) : mMaxContentLength(maxContentLength) {}

void HTTPReplyParser::Finish(int result) {
    mResult = result;
    mStage = Stage::Finished;
    mBuffer.clear();
    mPos = mScanFrom = 0;
}

int HTTPReplyParser::Feed(const char* data, size_t size) {
    if (mStage == Stage::Finished || size == 0) return mResult;
    // Used bytes are dropped once they are the larger part, so that a long reply is not copied
    // over and over.
    if (mPos > 4096 && mPos > mBuffer.size() / 2) {
        mBuffer.erase(0, mPos);
        mScanFrom = std::max(mScanFrom, mPos) - mPos;
        mPos = 0;
    }
    mBuffer.append(data, size);
    Run();
    return mResult;
}

int HTTPReplyParser::Close() {
    if (mStage == Stage::Finished) return mResult;
    Finish(mStage == Stage::CloseBody ? HTTP_RESULT_DONE : HTTP_RESULT_TRUNCATED);
    return mResult;
}

bool HTTPReplyParser::NextLine(std::string* line) {
    size_t from = std::max(mPos, mScanFrom);
    size_t eol = mBuffer.find("\r\n", from);
    if (eol == std::string::npos) {
        // The next search starts at the last byte, which may be the '\r' of a line end.
        mScanFrom = mBuffer.empty() ? 0 : std::max(mPos, mBuffer.size() - 1);
        size_t pending = Available() + (mStage == Stage::Headers ? mHeaderBytes : 0);
        if (pending > kMaxHeaderBytes) Finish(HTTP_RESULT_BAD_REPLY);
        return false;
    }
    line->assign(mBuffer, mPos, eol - mPos);
    mPos = mScanFrom = eol + 2;
    return true;
}

void HTTPReplyParser::HeaderLine(const std::string& line) {
    mHeaderBytes += line.size() + 2;
    if (mHeaderBytes > kMaxHeaderBytes) return Finish(HTTP_RESULT_BAD_REPLY);
    if (line.compare(0, 7, "HTTP/1.") == 0) {
        std::string status = line.size() >= 12 ? line.substr(9, 3) : std::string();
        if (status == "404") return Finish(HTTP_RESULT_NOT_FOUND);
        if (status != "200") return Finish(HTTP_RESULT_BAD_STATUS);
        return;
    }
    if (line.empty()) {
        if (mChunked)
            mStage = Stage::ChunkSize;
        else if (!mHaveLength)
            mStage = Stage::CloseBody;
        else if (mLeft == 0)
            Finish(HTTP_RESULT_DONE);
        else
            mStage = Stage::LengthBody;
        return;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    std::string name = line.substr(0, colon);
    std::string value = Trimmed(line, colon + 1, line.size());
    // Names and "identity" are matched whatever their case, as HTTP defines them: a server writing
    // "transfer-encoding: chunked" would otherwise have its chunk sizes read into the body, or its
    // "content-length" missed.
    if (EqualNoCase(name, "Transfer-Encoding")) {
        mChunked = !EqualNoCase(value, "identity");
    } else if (EqualNoCase(name, "Content-Length")) {
        uint64_t length = 0;
        if (ParseUnsigned(value, 10, &length) != Number::Ok || length > mMaxContentLength)
            return Finish(HTTP_RESULT_BAD_REPLY);
        mContentLength = mLeft = length;
        mHaveLength = true;
    }
}

// A chunk size may carry extensions after a ";", which are skipped: ending the body there would lose the
// rest of it while reporting success.
void HTTPReplyParser::ChunkSizeLine(const std::string& line) {
    uint64_t size = 0;
    switch (ParseUnsigned(Trimmed(line, 0, std::min(line.find(';'), line.size())), 16, &size)) {
    case Number::NotANumber:
        return Finish(HTTP_RESULT_TRUNCATED); // not a chunk size: the body is broken
    case Number::TooLarge:
        return Finish(HTTP_RESULT_BAD_REPLY);
    case Number::Ok:
        break;
    }
    if (size == 0) return Finish(HTTP_RESULT_DONE);
    if (size > mMaxContentLength - mContent.size()) return Finish(HTTP_RESULT_BAD_REPLY);
    mLeft = size;
    mStage = Stage::ChunkData;
}

void HTTPReplyParser::TakeBody(uint64_t* left) {
    size_t take = size_t(std::min<uint64_t>(Available(), *left));
    mContent.append(mBuffer, mPos, take);
    mPos += take;
    *left -= take;
}

void HTTPReplyParser::Run() {
    std::string line;
    for (;;) {
        switch (mStage) {
        case Stage::Finished:
            return;
        case Stage::Headers:
            if (!NextLine(&line)) return;
            HeaderLine(line);
            break;
        case Stage::ChunkSize:
            if (!NextLine(&line)) return;
            ChunkSizeLine(line);
            break;
        case Stage::ChunkData:
            if (Available() == 0) return;
            TakeBody(&mLeft);
            if (mLeft == 0) mStage = Stage::ChunkEnd;
            break;
        case Stage::ChunkEnd:
            if (Available() < 2) return;
            if (mBuffer.compare(mPos, 2, "\r\n") != 0)
                return Finish(HTTP_RESULT_TRUNCATED); // longer than it said
            mPos += 2;
            mScanFrom = mPos;
            mStage = Stage::ChunkSize;
            break;
        case Stage::LengthBody:
            if (Available() == 0) return;
            TakeBody(&mLeft);
            if (mLeft == 0) Finish(HTTP_RESULT_DONE);
            break;
        case Stage::CloseBody: {
            if (Available() > mMaxContentLength - mContent.size()) return Finish(HTTP_RESULT_BAD_REPLY);
            mContent.append(mBuffer, mPos, Available());
            mPos = mBuffer.size();
            return;
        }
        }
    }
}

} // namespace Sorvan
