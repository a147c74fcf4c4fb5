#include "novaloft/ContentUpdateManager.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <set>
#include <vector>

#include "novaloft/Archive.h"
#include "novaloft/ContentUpdateInformation.h"
#include "novaloft/ContentUpdateManifestParser.h"
#include "novaloft/Verification.h"
#include "novaloft/common/Helpers.h"

#ifndef NOVALOFT_PLATFORM_NAME
#define NOVALOFT_PLATFORM_NAME u"Windows"
#endif

namespace DynamicContent {

using SorvanCommon::BstrToString;

namespace {

int64_t SystemNow() {
    return int64_t(std::time(nullptr));
}
std::atomic<ContentUpdateManager::Clock> gClock{&SystemNow};

void RunApplyJob(ContentApplyJob* job) {
    job->state = ContentApplyJob::kRunning;
    int final = ContentApplyJob::kFailed;
    {
        DiffArchive::Archive archive;
        if (archive.Load(job->archivePath, job->verifiedDigest) && archive.Apply(job->targetDirectory) == 0)
            final = ContentApplyJob::kDone;
    }
    job->state = final; // the worker's last access to the job
}

} // namespace

void ContentUpdateManager::SetClock(Clock clock) {
    gClock = clock ? clock : &SystemNow;
}

ContentUpdateManager::ContentUpdateManager(IDynamicContentSystem* system) : mSystem(system) {
    if (mSystem) mSystem->AddRef();
}

ContentUpdateManager::~ContentUpdateManager() {
    Update();
    mCheckers.clear();
    for (auto& download : mDownloads)
        download->mTransfer->Abort();
    mDownloads.clear();
    while (!mApplyJobs.empty()) {
        UpdateApplyJobs();
        if (!mApplyJobs.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (mSystem) mSystem->Release();
    for (auto& [id, update] : mUpdates)
        update->Release();
}

void ContentUpdateManager::Update() {
    UpdateCheckers();
    UpdateDownloads();
    UpdateApplyJobs();
}

bool ContentUpdateManager::CheckForUpdates(BSTR baseUrl, BSTR product, BSTR currentVersion, BSTR language) {
    // A null language is read as empty, like the other texts.
    std::u16string lang = language ? std::u16string(language) : std::u16string();
    auto checker = std::make_unique<ContentUpdateChecker>(BstrToString(baseUrl), BstrToString(product),
                                                          BstrToString(currentVersion), lang);
    IContentTransferFactory* factory = Factory();
    IContentTransfer* transfer = nullptr;
    if (!factory || !factory->CreateTransfer(&transfer) || !transfer) return false;
    checker->RequestLatestVersion(transfer);
    mCheckers.push_back(std::move(checker));
    return true;
}

uint32_t ContentUpdateManager::JitteredInterval(uint32_t low, uint32_t high) {
    IContentTransferFactory* factory = Factory();
    double r = factory ? factory->GetRandomReal() : 0.0;
    if (!(r >= 0.0) || r >= 1.0) r = 0.0;
    uint32_t n = high - low + 1;
    return uint32_t(uint64_t(r * double(n) + double(low)));
}

void ContentUpdateManager::UpdateCheckers() {
    for (auto it = mCheckers.begin(); it != mCheckers.end();) {
        ContentUpdateChecker& checker = **it;
        int a = checker.Poll();
        if (a == ContentUpdateChecker::kNotStarted || a == ContentUpdateChecker::kBusy) {
            ++it;
            continue;
        }
        int64_t now = gClock.load()();
        uint32_t delay;
        if (a == ContentUpdateChecker::kVersionManifest || a == ContentUpdateChecker::kGlobalManifest)
            ProcessManifest(checker, a);
        if (a == ContentUpdateChecker::kUpToDate || a == ContentUpdateChecker::kVersionManifest ||
            a == ContentUpdateChecker::kGlobalManifest)
            delay = JitteredInterval(mCheckInterval / 2, mCheckInterval + mCheckInterval / 2);
        else
            delay = mRetryDelay;
        int64_t candidate = now + int64_t(delay);
        if (candidate < mNextCheckTime || mNextCheckTime < now) mNextCheckTime = candidate;
        if (checker.Poll() == a)
            it = mCheckers.erase(it);
        else
            ++it;
    }
}

void ContentUpdateManager::ProcessManifest(ContentUpdateChecker& checker, int state) {
    ContentUpdateManifestParser parser;
    if (!parser.Parse(checker.ManifestText())) return;
    if (parser.GetLanguage() != checker.Language() || parser.GetProdName() != checker.Product()) return;
    if (state == ContentUpdateChecker::kVersionManifest &&
        parser.GetYourVersion() != checker.CurrentVersion())
        return;
    std::vector<IContentVersionInformation*> entries;
    parser.GetPlatforms(entries, NOVALOFT_PLATFORM_NAME);
    for (IContentVersionInformation* entry : entries) {
        if (BstrToString(entry->GetLatestVersion()) == checker.LatestVersion()) {
            auto* update = new ContentUpdateInformation(checker.Product(), parser.GetYourVersion(),
                                                        parser.GetLanguage(), entry);
            update->AddRef();
            if (VerifySourceURI(update)) {
                mProducts.emplace(checker.Product(), mNextId);
                mUpdates.emplace(mNextId, update);
                ++mNextId;
            } else {
                update->Release();
            }
        } else if (state == ContentUpdateChecker::kVersionManifest) {
            checker.RequestGlobalManifest(); // at each such entry; the last request stands
        }
        entry->Release();
    }
}

bool ContentUpdateManager::StartDownload(uint32_t id) {
    auto found = mUpdates.find(id);
    if (found == mUpdates.end()) return false;
    IContentTransferFactory* factory = Factory();
    if (!factory) return false;
    // No download folder set: the names are relative, so the archive goes into the current folder.
    SorvanCommon::MakeDirectoryPath(mDownloadDirectory);
    std::u16string path;
    do {
        std::u16string name;
        for (int i = 0; i < 16; ++i) {
            int r = factory->GetRandomInt(25);
            if (r < 0 || r > 24) r = 0;
            name += char16_t(u'A' + r);
        }
        path = SorvanCommon::MakeAbsolutePath(name + u".pca", mDownloadDirectory);
    } while (SorvanCommon::FileExists(path));
    IContentTransfer* transfer = nullptr;
    if (!factory->CreateTransfer(&transfer) || !transfer) return false;
    ContentUpdateInformation* update = found->second;
    auto downloader = std::make_unique<ContentUpdateDownloader>(id, transfer);
    BSTR destination = SorvanCommon::AllocBstr(path);
    transfer->SetDestinationFile(destination);
    SorvanCommon::SysFreeString(destination);
    transfer->Start(update->GetVersionInformation()->GetSourceURI());
    mDownloads.push_back(std::move(downloader));
    update->SetState(ContentUpdateInformation::kDownloading);
    update->SetFilePath(&path);
    return true;
}

void ContentUpdateManager::CancelDownload(uint32_t id) {
    for (auto& download : mDownloads)
        if (download->mId == id) {
            download->mTransfer->Abort();
            return;
        }
}

void ContentUpdateManager::UpdateDownloads() {
    for (auto it = mDownloads.begin(); it != mDownloads.end();) {
        ContentUpdateDownloader& download = **it;
        download.mTransfer->Update();
        int status = download.mTransfer->GetStatus();
        if (status == 1 || status == 2) {
            ++it;
            continue;
        }
        uint32_t id = download.mId;
        it = mDownloads.erase(it);
        if (status == 0) {
            auto found = mUpdates.find(id);
            if (found != mUpdates.end()) {
                if (VerifyDownloadedFile(found->second))
                    found->second->SetState(ContentUpdateInformation::kDownloaded);
                else
                    RemoveUpdate(id);
            }
        } else if (status == 3) {
            RemoveUpdate(id);
        }
    }
}

bool ContentUpdateManager::ApplyUpdate(uint32_t id, BSTR targetDirectory) {
    auto found = mUpdates.find(id);
    if (found == mUpdates.end()) return false;
    ContentUpdateInformation* update = found->second;
    auto job = std::make_unique<ContentApplyJob>();
    if (!VerifyDownloadedFile(update, job->verifiedDigest)) {
        if (update->GetFilePath()) DeleteFile(BstrToString(update->GetFilePath()));
        RemoveUpdate(id);
        return false;
    }
    update->SetState(ContentUpdateInformation::kApplying);
    job->id = id;
    job->archivePath = BstrToString(update->GetFilePath());
    job->targetDirectory = BstrToString(targetDirectory);
    try {
        job->worker = std::thread(RunApplyJob, job.get());
    } catch (...) {
        job->state = ContentApplyJob::kFailed; // no worker: the job ends at once
    }
    mApplyJobs.push_back(std::move(job));
    return true;
}

void ContentUpdateManager::UpdateApplyJobs() {
    for (auto it = mApplyJobs.begin(); it != mApplyJobs.end();) {
        int state = (*it)->state.load();
        if (state == ContentApplyJob::kCreated || state == ContentApplyJob::kRunning) {
            ++it;
            continue;
        }
        auto found = mUpdates.find((*it)->id);
        if (found != mUpdates.end()) {
            ContentUpdateInformation* update = found->second;
            update->SetState(ContentUpdateInformation::kApplyEnded);
            if (update->GetFilePath()) {
                std::string native = SorvanCommon::NativePath(BstrToString(update->GetFilePath()));
                if (!native.empty() && ::unlink(native.c_str()) == 0) update->SetFilePath(nullptr);
            }
        }
        it = mApplyJobs.erase(it); // joins the worker
    }
}

IContentUpdateIDIterator* ContentUpdateManager::GetUpdateIDs(BSTR product) {
    std::vector<uint32_t> ids;
    auto range = mProducts.equal_range(BstrToString(product));
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second);
    if (ids.empty()) return nullptr;
    auto* iterator = new ContentUpdateIDIterator(std::move(ids));
    iterator->AddRef();
    return iterator;
}

IContentUpdateProductIterator* ContentUpdateManager::GetProducts() {
    std::vector<SorvanCommon::temp_BSTR> names;
    for (auto it = mProducts.begin(); it != mProducts.end(); it = mProducts.upper_bound(it->first))
        names.emplace_back(it->first);
    if (names.empty()) return nullptr;
    auto* iterator = new ContentUpdateProductIterator(std::move(names));
    iterator->AddRef();
    return iterator;
}

IContentUpdateInformation* ContentUpdateManager::GetUpdateInformation(uint32_t id) {
    auto found = mUpdates.find(id);
    return found == mUpdates.end() ? nullptr : found->second;
}

void ContentUpdateManager::DeleteFile(const std::u16string& path) {
    std::string native = SorvanCommon::NativePath(path);
    if (!native.empty()) ::unlink(native.c_str());
}

bool ContentUpdateManager::RemoveUpdate(uint32_t id) {
    auto found = mUpdates.find(id);
    if (found == mUpdates.end()) return false;
    ContentUpdateInformation* update = found->second;
    std::u16string path = BstrToString(update->GetFilePath());
    if (!path.empty() && mDownloadDirectory.empty()) {
        // Without a download folder the downloads went into the current folder under relative names;
        // a file named from the root or a drive lies elsewhere.
        const bool relative = path[0] != u'/' && path[0] != u'\\' && !(path.size() > 1 && path[1] == u':');
        if (relative) DeleteFile(path);
    } else if (!path.empty()) {
        auto normal = [](std::u16string text) {
            text = SorvanCommon::WStringToUpper(text);
            for (auto& c : text)
                if (c == u'\\') c = u'/';
            return text;
        };
        // The file must lie below the folder itself, not in a sibling whose name
        // merely starts the same way.
        std::u16string directory = normal(SorvanCommon::RemoveTrailingSlash(mDownloadDirectory)) + u"/";
        std::u16string file = normal(path);
        if (file.size() > directory.size() && file.compare(0, directory.size(), directory) == 0)
            DeleteFile(path);
    }
    std::u16string product = BstrToString(update->GetProduct());
    auto range = mProducts.equal_range(product);
    for (auto it = range.first; it != range.second;)
        it = it->second == id ? mProducts.erase(it) : std::next(it);
    mUpdates.erase(found);
    update->Release();
    return true;
}

void ContentUpdateManager::SetIntervals(uint32_t retryDelay, uint32_t checkInterval) {
    mRetryDelay = retryDelay;
    mCheckInterval = checkInterval;
}

void ContentUpdateManager::SetDownloadDirectory(BSTR directory) {
    mDownloadDirectory = BstrToString(directory);
}

} // namespace DynamicContent
