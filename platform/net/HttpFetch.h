#pragma once
// One GET or POST over HTTP or HTTPS: certificates are checked, redirects are
// not followed, the environment's proxy settings apply.

#include <functional>
#include <string>
#include <vector>

namespace Sorvan::Platform {

struct HttpFetchRequest {
    std::string scheme; // "http" or "https"
    std::string host;
    int port = 0;
    std::string path; // from the first '/', may be empty
    std::string userName;
    std::string password;
    std::string userAgent;
};

enum class HttpFetchStatus {
    Done,          // a response arrived; see httpCode
    SetupFailed,   // the request could not be prepared
    ConnectFailed, // no connection (name, connect, TLS)
    SendFailed,
    ReadFailed, // the body broke off
    Aborted,
};

struct HttpFetchResult {
    HttpFetchStatus status = HttpFetchStatus::SetupFailed;
    long httpCode = 0;
};

// onData receives the body in pieces; shouldStop is polled while waiting.
HttpFetchResult HttpFetch(const HttpFetchRequest& request,
                          const std::function<void(const char*, size_t)>& onData,
                          const std::function<bool()>& shouldStop);

// Posts the body as it is, with the extra header lines ("Name: value"); the
// length is sent as the body's.
HttpFetchResult HttpPost(const HttpFetchRequest& request, const std::string& body,
                         const std::vector<std::string>& headers,
                         const std::function<void(const char*, size_t)>& onData,
                         const std::function<bool()>& shouldStop);

} // namespace Sorvan::Platform
