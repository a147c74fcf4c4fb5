#include "framework/app/InternetManager.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/DebugOutput.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/Buffer.h"
#include "platform/os/ProcessLauncher.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvan {

namespace {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

InternetManager::InternetManager(SorvanAppBase* app, const std::string& folder)
    : mApp(app), mFolder(AddTrailingSlash(folder)) {}

InternetManager::~InternetManager() {
    SaveAdList();
}

void InternetManager::Init() {
    LoadAdList();
}

bool InternetManager::IsSafeAdFileName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
                return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

void InternetManager::ParseAdLine(const std::string& line, bool downloaded) {
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return;
    size_t blank = line.find(' ', first);
    if (blank == std::string::npos) return;
    std::string keyword = LowerCase(line.substr(first, blank - first));
    AdEntry entry;
    std::string rest;
    if (std::isdigit(static_cast<unsigned char>(keyword[0]))) {
        entry.mKind = AdEntry::kPopup;
        rest = line.substr(first);
    } else if (keyword == "popup" || keyword == "more") {
        entry.mKind = keyword == "popup" ? AdEntry::kPopup : AdEntry::kMore;
        rest = line.substr(blank + 1);
    } else {
        return;
    }
    int group = 0, index = 0;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find(' ', start);
        std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? rest.size() + 1 : end + 1;
        if (word == "|") {
            ++group;
            index = 0;
            continue;
        }
        if (group == 0) {
            if (entry.mKind == AdEntry::kPopup) {
                if (index == 0) entry.mWidth = std::atoi(word.c_str());
                if (index == 1) entry.mHeight = std::atoi(word.c_str());
            } else {
                if (index == 0) entry.mMoreName = word;
                if (index == 1) entry.mMoreKey = word;
            }
        } else if (group == 1) {
            if (word.empty()) continue; // two blanks: no name between them
            // A name that could leave the folder refuses the whole line.
            if (!IsSafeAdFileName(word)) return;
            entry.mFiles.push_back(word);
            if (std::find(mDownloadQueue.begin(), mDownloadQueue.end(), word) == mDownloadQueue.end())
                mDownloadQueue.push_back(word);
            if (entry.mFiles.size() == 1) {
                entry.mShow = true;
                if (AdEntry* previous = FindMatchingAd(mPreviousEntries, entry)) {
                    entry.mShow = previous->mShow;
                    entry.mHeld = previous->mHeld;
                    entry.mDownloaded = previous->mDownloaded;
                } else {
                    entry.mDownloaded = downloaded;
                }
            }
        } else if (group == 2) {
            if (index == 0) entry.mShow = std::atoi(word.c_str()) != 0;
            if (index == 1) entry.mHeld = std::atoi(word.c_str()) != 0;
        }
        ++index;
    }
    mEntries.push_back(entry);
}

bool InternetManager::LoadAdList() {
    Buffer buffer;
    if (!mApp || !mApp->ReadBufferFromFile(mFolder + "adlist.txt", &buffer)) return false;
    buffer.SeekFront();
    while (!buffer.AtEnd())
        ParseAdLine(buffer.ReadLine(), false);
    SyncAdFiles();
    return true;
}

std::string InternetManager::FormatAdLine(const AdEntry& e) {
    std::string line = e.mKind == AdEntry::kMore
                           ? "more " + e.mMoreName + " " + e.mMoreKey + " |"
                           : "popup " + std::to_string(e.mWidth) + " " + std::to_string(e.mHeight) + " |";
    for (const std::string& f : e.mFiles)
        line += " " + f;
    line += " | ";
    line += e.mShow ? "1 " : "0 ";
    line += e.mHeld ? "1 " : "0 ";
    return line;
}

bool InternetManager::SaveAdList() {
    if (mEntries.empty()) return false;
    SyncAdFiles();
    Buffer buffer;
    for (const AdEntry& e : mEntries) {
        std::string line = FormatAdLine(e) + "\r\n";
        buffer.WriteBytes(line.data(), static_cast<int>(line.size()));
    }
    if (!mApp) return false;
    MakeDirectories(mFolder);
    return mApp->WriteBufferToFile(mFolder + "adlist.txt", &buffer);
}

void InternetManager::CheckAdFiles(AdEntry& entry) {
    bool present = !entry.mFiles.empty() && mApp;
    for (const std::string& f : entry.mFiles)
        if (present && !mApp->FileExists(mFolder + f)) present = false;
    entry.mFilesPresent = present;
}

void InternetManager::CheckAllAdFiles() {
    for (AdEntry& e : mEntries)
        CheckAdFiles(e);
}

AdEntry* InternetManager::FindMatchingAd(std::list<AdEntry>& list, const AdEntry& entry) {
    if (entry.mFiles.empty()) return nullptr;
    for (AdEntry& e : list)
        if (!e.mFiles.empty() && e.mFiles.front() == entry.mFiles.front()) return &e;
    return nullptr;
}

void InternetManager::SyncAdFiles() {
    std::list<AdEntry> candidates;
    for (AdEntry& previous : mPreviousEntries) {
        if (previous.mKind != AdEntry::kMore || FindMatchingAd(mEntries, previous)) continue;
        CheckAdFiles(previous);
        if (previous.mFilesPresent) candidates.push_back(previous);
    }
    int active = 0;
    std::set<std::string, CaseInsensitiveLess> keys;
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->mKind == AdEntry::kMore) {
            CheckAdFiles(*it);
            if (it->mFilesPresent) {
                if (it->mHeld) {
                    candidates.push_back(*it);
                } else if (!it->mDownloaded) {
                    ++active;
                    keys.insert(it->mMoreKey);
                }
            }
        }
        it = it->mHeld ? mEntries.erase(it) : std::next(it);
    }
    std::list<AdEntry> passedOver;
    for (AdEntry& c : candidates) {
        if (active >= kFileTransferCount) break;
        if (keys.count(c.mMoreKey)) {
            passedOver.push_back(c);
            continue;
        }
        keys.insert(c.mMoreKey);
        c.mHeld = true;
        mEntries.push_back(c);
        ++active;
    }
    for (AdEntry& c : passedOver) {
        if (active >= kFileTransferCount) break;
        c.mHeld = true;
        mEntries.push_back(c);
        ++active;
    }
}

bool InternetManager::ProcessAdListDownload() {
    if (mListTransfer.GetResultCode() != HTTP_RESULT_DONE) return false;
    TakeAdList(mListTransfer.GetContent());
    return true;
}

void InternetManager::TakeAdList(const std::string& content) {
    mListDownloaded = true;
    mPreviousEntries = mEntries;
    mEntries.clear();
    mDownloadQueue.clear();
    int lineNumber = 0;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? content.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty()) continue;
        ++lineNumber;
        if (lineNumber == 1)
            mEnabled = std::atoi(line.c_str()) != 0;
        else if (lineNumber == 2)
            mUpdateURL = line;
        else
            ParseAdLine(line, true);
    }
    SyncAdFiles();
}

std::string InternetManager::GetUpdateURL() {
    return ProcessAdListDownload() ? mUpdateURL : std::string();
}

void InternetManager::StartListDownload(const std::string& url) {
    mListTransfer.Get(url);
}

bool InternetManager::WriteAdFile(const std::string& name, const std::string& content) {
    if (!IsSafeAdFileName(name)) return false;
    MakeDirectories(mFolder);
    Fd dir;
    // Without its trailing slash, so that a link in place of the folder is not followed either.
    dir.fd = open(RemoveTrailingSlash(GetDiskPath(mFolder)).c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir.fd < 0) return false;
    // Each folder along the name is made or entered without following a link.
    size_t start = 0;
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', start)) {
        std::string part = name.substr(start, slash - start);
        mkdirat(dir.fd, part.c_str(), 0755);
        Fd next;
        next.fd = openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next.fd < 0) return false;
        std::swap(dir.fd, next.fd);
        start = slash + 1;
    }
    std::string leaf = name.substr(start);
    std::string temp = leaf + ".part";
    Fd out;
    out.fd = openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out.fd < 0) return false;
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(out.fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == content.size() && close(out.fd) == 0;
    out.fd = -1;
    // A link in place of the file is replaced by the file, never written through.
    if (ok && renameat(dir.fd, temp.c_str(), dir.fd, leaf.c_str()) == 0) return true;
    unlinkat(dir.fd, temp.c_str(), 0);
    return false;
}

void InternetManager::Update() {
    if (!mListDownloaded) return;
    for (HTTPTransfer& t : mFileTransfers) {
        int result = t.GetResultCode();
        if (result == HTTP_RESULT_BUSY) continue;
        if (result == HTTP_RESULT_DONE) {
            const std::string& name = t.GetFileName();
            OutputDebugText("AdFile: " + name + "\r\n");
            if (!WriteAdFile(name, t.GetContent())) OutputDebugText("Error on AdFile: " + name + "\r\n");
            t.Reset();
        } else if (result != HTTP_RESULT_IDLE) {
            OutputDebugText("Error on AdFile: " + t.GetFileName() + "\r\n");
            t.Reset();
        }
        if (!mDownloadQueue.empty()) {
            std::string name = mDownloadQueue.front();
            mDownloadQueue.pop_front();
            t.GetRelative(name, mListTransfer.GetURL());
        }
    }
}

bool InternetManager::HasPendingPopup() {
    CheckAllAdFiles();
    for (const AdEntry& e : mEntries)
        if (e.mKind == AdEntry::kPopup && e.mFilesPresent && e.mShow) return true;
    return false;
}

void InternetManager::ShowPopup() {
    CheckAllAdFiles();
    AdEntry* shown = nullptr;
    std::vector<AdEntry*> present;
    for (AdEntry& e : mEntries) {
        if (e.mKind != AdEntry::kPopup || !e.mFilesPresent) continue;
        present.push_back(&e);
        if (!shown && e.mShow) shown = &e;
    }
    if (!shown && !present.empty()) shown = present[static_cast<size_t>(Rand()) % present.size()];
    if (!shown || (mApp && mApp->mPlayingDemo)) return;
    // Each popup is shown once, also when its page could not be opened.
    ++mPopupsShown;
    shown->mShow = false;
    if (!OpenAdPage(*shown))
        OutputDebugText("Advertisement page not opened: " + shown->mFiles.front() + "\r\n");
}

namespace {

// A file address: the path's bytes, with everything but unreserved characters and '/' percent-encoded.
std::string FileURL(const std::string& path) {
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        }
    }
    return url;
}

} // namespace

bool InternetManager::OpenAdPage(const AdEntry& entry) {
    if (entry.mFiles.empty()) return false;
    const std::string& page = entry.mFiles.front();
    // The desktop opens a file by what it holds: only a page named and made as HTML goes, so that no
    // program or launcher under a page's name can be started through it.
    if (!IsSafeAdFileName(page) || !(EndsWithNoCase(page, ".html") || EndsWithNoCase(page, ".htm")))
        return false;
    char* folder = ::realpath(GetDiskPath(mFolder).c_str(), nullptr);
    char* file = ::realpath(GetDiskPath(mFolder + page).c_str(), nullptr);
    std::string folderPath = folder ? folder : "", filePath = file ? file : "";
    std::free(folder);
    std::free(file);
    if (folderPath.empty() || filePath.compare(0, folderPath.size() + 1, folderPath + "/") != 0) return false;
    Fd fd{::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    struct stat st;
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char head[512];
    ssize_t got = ::read(fd.fd, head, sizeof head);
    size_t at = got >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (got > 0 && at < static_cast<size_t>(got) && std::isspace(static_cast<unsigned char>(head[at])))
        ++at;
    if (got <= 0 || at >= static_cast<size_t>(got) || head[at] != '<') return false;
    return Platform::OpenURLWithDesktop(FileURL(filePath));
}

} // namespace Sorvan
