#include "platform/net/HttpFetch.h"

#include <curl/curl.h>
#include <mutex>

namespace Sorvan::Platform {

namespace {

struct Context {
    const std::function<void(const char*, size_t)>* onData;
    const std::function<bool()>* shouldStop;
    bool stopped = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<Context*>(user);
    (*ctx->onData)(data, size * count);
    return size * count;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* ctx = static_cast<Context*>(user);
    if ((*ctx->shouldStop)()) {
        ctx->stopped = true;
        return 1;
    }
    return 0;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct PostData {
    const std::string* body;
    const std::vector<std::string>* headers;
};

HttpFetchResult Perform(const HttpFetchRequest& request, const PostData* post,
                        const std::function<void(const char*, size_t)>& onData,
                        const std::function<bool()>& shouldStop) {
    GlobalInit();
    HttpFetchResult result;
    CURL* curl = curl_easy_init();
    if (!curl) return result;
    // Credentials go through their own options, never into the URL text.
    std::string url = request.scheme + "://" + request.host + ":" + std::to_string(request.port) +
                      (request.path.empty() ? "/" : request.path);
    Context ctx{&onData, &shouldStop};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (!request.userName.empty() || !request.password.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.userName.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_slist* headerList = nullptr;
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post->body->size()));
        for (const std::string& h : *post->headers)
            headerList = curl_slist_append(headerList, h.c_str());
        // The whole body goes at once; no pause for a "100 Continue".
        headerList = curl_slist_append(headerList, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    }

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpCode);
    if (ctx.stopped || rc == CURLE_ABORTED_BY_CALLBACK) {
        result.status = HttpFetchStatus::Aborted;
    } else {
        switch (rc) {
        case CURLE_OK:
            result.status = HttpFetchStatus::Done;
            break;
        case CURLE_SEND_ERROR:
            result.status = HttpFetchStatus::SendFailed;
            break;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_WRITE_ERROR:
            result.status = HttpFetchStatus::ReadFailed;
            break;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            result.status = HttpFetchStatus::SetupFailed;
            break;
        default:
            result.status = HttpFetchStatus::ConnectFailed;
            break;
        }
        // A broken body after the status line is a read failure, whatever curl calls it.
        if (result.status == HttpFetchStatus::ConnectFailed && result.httpCode != 0)
            result.status = HttpFetchStatus::ReadFailed;
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headerList);
    return result;
}

} // namespace

HttpFetchResult HttpFetch(const HttpFetchRequest& request,
                          const std::function<void(const char*, size_t)>& onData,
                          const std::function<bool()>& shouldStop) {
    return Perform(request, nullptr, onData, shouldStop);
}

HttpFetchResult HttpPost(const HttpFetchRequest& request, const std::string& body,
                         const std::vector<std::string>& headers,
                         const std::function<void(const char*, size_t)>& onData,
                         const std::function<bool()>& shouldStop) {
    PostData post{&body, &headers};
    return Perform(request, &post, onData, shouldStop);
}

} // namespace Sorvan::Platform
