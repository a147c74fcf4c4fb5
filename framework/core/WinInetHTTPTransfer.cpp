#include "framework/core/WinInetHTTPTransfer.h"

#include "platform/net/HttpFetch.h"

#include <cstdlib>
#include <system_error>

namespace Sorvan {

WinInetHTTPTransfer::~WinInetHTTPTransfer() {
    Abort();
    if (mThread.joinable()) mThread.join();
}

void WinInetHTTPTransfer::Abort() {
    mFailed = true;
    mStop = true;
}

void WinInetHTTPTransfer::Reset() {
    if (mThread.joinable()) {
        Abort();
        mThread.join();
    }
    mResult = WININET_RESULT_IDLE;
    mBody.clear();
    mStop = false;
    mFailed = false;
    mURL.clear();
    mScheme.clear();
    mUserName.clear();
    mPassword.clear();
    mHost.clear();
    mPort = 0;
    mPath.clear();
    mVerb.clear();
    mUserAgent.clear();
}

std::string WinInetHTTPTransfer::GetContent() const {
    return mResult == WININET_RESULT_BUSY ? std::string() : mBody;
}

bool WinInetHTTPTransfer::ParseURL(const std::string& url) {
    mURL = url;
    size_t sep = url.find("://");
    mScheme = url.substr(0, sep);
    mPort = mScheme == "https" ? 443 : 80;
    if (sep == std::string::npos) return true; // nothing more to take; the request fails later
    size_t authStart = sep + 3;
    size_t pathStart = url.find('/', authStart);
    std::string authority =
        url.substr(authStart, pathStart == std::string::npos ? std::string::npos : pathStart - authStart);
    mPath = pathStart == std::string::npos ? std::string() : url.substr(pathStart);

    size_t at = authority.find('@');
    size_t firstColon = authority.find(':');
    size_t lastColon = authority.rfind(':');
    if (at == std::string::npos) {
        if (firstColon != lastColon) return false;
        if (firstColon == std::string::npos) {
            mHost = authority;
        } else {
            mHost = authority.substr(0, firstColon);
            mPort = uint16_t(std::atoi(authority.c_str() + firstColon + 1));
        }
        return true;
    }
    if (firstColon == std::string::npos || firstColon > at) return false;
    mUserName = authority.substr(0, firstColon);
    mPassword = authority.substr(firstColon + 1, at - firstColon - 1);
    if (lastColon == firstColon) {
        mHost = authority.substr(at + 1);
    } else if (lastColon > at) {
        mHost = authority.substr(at + 1, lastColon - at - 1);
        mPort = uint16_t(std::atoi(authority.c_str() + lastColon + 1));
    } else {
        return false;
    }
    return true;
}

void WinInetHTTPTransfer::Get(const std::string& url) {
    mRequestedURL = url;
    Reset();
    if (!ParseURL(url)) {
        mResult = WININET_RESULT_BAD_URL;
        return;
    }
    mResult = WININET_RESULT_BUSY;
    mVerb = "GET";
    mUserAgent = "Mozilla/4.0 (compatible; Opera 4.0)";
    mBusy = true;
    mThreadRunning = true;
    try {
        mThread = std::thread([this] { ThreadProc(); });
    } catch (const std::system_error&) {
        mBusy = false;
        mThreadRunning = false;
        mResult = WININET_RESULT_NO_THREAD;
    }
}

void WinInetHTTPTransfer::ThreadProc() {
    Platform::HttpFetchRequest request{mScheme, mHost, mPort, mPath, mUserName, mPassword, mUserAgent};
    std::string body;
    Platform::HttpFetchResult r = Platform::HttpFetch(
        request, [&body](const char* data, size_t n) { body.append(data, n); },
        [this] { return mStop.load(); });
    int result = WININET_RESULT_BUSY;
    switch (r.status) {
    case Platform::HttpFetchStatus::Done:
        if (r.httpCode == 404)
            result = WININET_RESULT_NOT_FOUND;
        else if (r.httpCode != 200)
            result = WININET_RESULT_BAD_STATUS;
        break;
    case Platform::HttpFetchStatus::ConnectFailed:
    case Platform::HttpFetchStatus::SendFailed:
        result = WININET_RESULT_BAD_STATUS;
        break;
    case Platform::HttpFetchStatus::ReadFailed:
        result = WININET_RESULT_READ_FAILED;
        break;
    case Platform::HttpFetchStatus::SetupFailed:
    case Platform::HttpFetchStatus::Aborted:
        mFailed = true;
        break;
    }
    if (result == WININET_RESULT_BUSY) mBody = std::move(body);
    if (mFailed)
        result = WININET_RESULT_FAILED;
    else if (result == WININET_RESULT_BUSY)
        result = WININET_RESULT_DONE;
    mResult = result;
    mBusy = false;
    mThreadRunning = false;
}

} // namespace Sorvan
