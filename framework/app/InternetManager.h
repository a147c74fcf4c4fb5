#pragma once
// The product's advertisement list: "adlist.txt" in the "ads" folder of the application's data (the
// working folder is the program's, which the player cannot write here), one entry
// a line naming local files (a page and its pictures). A downloaded list replaces it and its files are
// fetched in the background; "more" entries are kept to a few at a time; a "popup" entry's page is shown
// once when the game closes, in the player's own web browser (the desktop's opener), as the program's
// advertisement window was a browser window of its own. Downloaded names only ever create files inside
// "ads", and only an HTML page inside "ads" is ever handed to the browser.

#include "framework/core/HTTPTransfer.h"

#include <list>
#include <string>
#include <vector>

namespace Sorvan {

class SorvanAppBase;

struct AdEntry {
    enum Kind { kNone = 0, kPopup = 1, kMore = 2 };
    int mKind = kNone;
    int mWidth = 0, mHeight = 0;
    std::vector<std::string> mFiles; // relative to "ads"; the first is the page
    bool mFilesPresent = false;
    bool mShow = true;
    bool mHeld = false;
    bool mDownloaded = false;
    std::string mMoreName, mMoreKey;
};

class InternetManager {
public:
    static constexpr int kFileTransferCount = 4;

    // folder: where "adlist.txt" and the files live ("<data>/ads/"). Without an application no file is
    // read, written or present.
    InternetManager(SorvanAppBase* app, const std::string& folder);
    virtual ~InternetManager();
    InternetManager(const InternetManager&) = delete;
    InternetManager& operator=(const InternetManager&) = delete;

    virtual void ParseAdLine(const std::string& line, bool downloaded);

    void Init();
    bool LoadAdList();
    bool SaveAdList();
    bool ProcessAdListDownload();
    // A downloaded list's text: the enabled flag, the update address, then entry lines.
    void TakeAdList(const std::string& content);
    std::string GetUpdateURL();
    // Starts the list download from a server; nothing in the framework calls it on its own.
    void StartListDownload(const std::string& url);
    void Update();
    bool HasPendingPopup();
    void ShowPopup();
    // Hands the entry's page to the desktop's browser as a file address; false (and nothing opened) for
    // a page that is not an HTML file inside the folder.
    bool OpenAdPage(const AdEntry& entry);
    void CheckAdFiles(AdEntry& entry);
    void CheckAllAdFiles();
    static AdEntry* FindMatchingAd(std::list<AdEntry>& list, const AdEntry& entry);
    void SyncAdFiles();
    static std::string FormatAdLine(const AdEntry& entry);

    // A relative name of letters, digits, '-', '_', '.' and '/' with no empty, "." or ".." part.
    static bool IsSafeAdFileName(const std::string& name);
    // Writes a fetched file under the folder, making its folders; never through a link, never outside.
    bool WriteAdFile(const std::string& name, const std::string& content);

    SorvanAppBase* mApp;
    std::string mFolder;
    HTTPTransfer mListTransfer;
    HTTPTransfer mFileTransfers[kFileTransferCount];
    bool mListTaken = false;
    bool mEnabled = true;
    bool mListDownloaded = false;
    std::string mUpdateURL;
    std::list<AdEntry> mEntries;
    std::list<AdEntry> mPreviousEntries;
    std::list<std::string> mDownloadQueue;
    int mPopupsShown = 0; // popups shown (their pages handed to the browser)
};

} // namespace Sorvan
