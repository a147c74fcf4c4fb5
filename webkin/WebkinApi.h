#pragma once
// The contract between the game and the browser bridge library. Both sides
// are built from this one header with the same compiler and standard
// library: strings cross by reference, objects through virtual slots in the
// order below. No interface has a virtual destructor; objects the library
// hands out end through their Release slot.
//
// All calls come from one thread, and listener and timing-hook calls happen
// only inside IWebApi::Update, on its caller's thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Webkin {

// Opaque to the library: the game passes its window and the library never uses it.
using HWND = void*;
// A pointer-sized value holding a system cursor id: 32512 arrow, 32513
// I-beam or 32649 hand. The two modules share no cursor table.
using HCURSOR = void*;

class IWebPerfApi;

// Read only during WK_CreateWebApi. Paths are 16-bit units (one UTF-16
// unit per wchar_t); null stands for an empty path.
struct WebApiConfig {
    uint16_t version; // must be 2
    uint16_t reserved;
    uint32_t flags; // bit 0: verbose engine log
    const wchar_t* cookieFile;
    const wchar_t* cacheFolder;
    IWebPerfApi* perfApi; // may be null
};
static_assert(offsetof(WebApiConfig, version) == 0 && offsetof(WebApiConfig, reserved) == 2 &&
              offsetof(WebApiConfig, flags) == 4 && offsetof(WebApiConfig, cookieFile) == 8 &&
              offsetof(WebApiConfig, cacheFolder) == 16 && offsetof(WebApiConfig, perfApi) == 24 &&
              sizeof(WebApiConfig) == 32);

constexpr uint16_t kWebApiVersion = 2;

// One JavaScript value. type: 0 none (a kind that is not carried),
// 1 boolean (intValue 0 or 1), 2 integer, 3 double, 4 string (text).
struct JSArg {
    int32_t type = 0;
    std::string text;
    union {
        int32_t intValue;
        double doubleValue = 0;
    };
};
static_assert(sizeof(std::string) == 32 && sizeof(JSArg) == 48 && alignof(JSArg) == 8);

// The picture under a view, 0xAARRGGBB pixels row after row; passed through
// IWebView::Render unchanged.
struct BackgroundInfo {
    const uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t rowSpan;
    int32_t bitsPerPixel; // 32
    const char* imageUrl;
    const char* imageName;
    int32_t imageFlag; // a bool written as a whole 32-bit value
};
static_assert(offsetof(BackgroundInfo, pixels) == 0 && offsetof(BackgroundInfo, width) == 8 &&
              offsetof(BackgroundInfo, height) == 12 && offsetof(BackgroundInfo, rowSpan) == 16 &&
              offsetof(BackgroundInfo, bitsPerPixel) == 20 && offsetof(BackgroundInfo, imageUrl) == 24 &&
              offsetof(BackgroundInfo, imageName) == 32 && offsetof(BackgroundInfo, imageFlag) == 40 &&
              sizeof(BackgroundInfo) == 48);

// The same layout as the framework's Rect.
struct WebRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
static_assert(offsetof(WebRect, x) == 0 && offsetof(WebRect, y) == 4 && offsetof(WebRect, width) == 8 &&
              offsetof(WebRect, height) == 12 && sizeof(WebRect) == 16);

// The game's timing hook; sections may nest.
class IWebPerfApi {
public:
    virtual void BeginSection(const char* name) = 0; // 0
    virtual void EndSection(const char* name) = 0;   // 1
};

// Implemented by the game. The intptr_t arguments belong to the engine and
// are not read by the game.
class IWebViewListener {
public:
    virtual bool BrowserAllowNavigation(const std::string& url, intptr_t engineData) = 0;           // 0
    virtual void BrowserBeginNavigation(const std::string& url, const std::wstring& frameName) = 0; // 1
    virtual void BrowserBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                                     intptr_t engineData) = 0;                                      // 2
    virtual void BrowserFinishLoading() = 0;                                                        // 3
    virtual void BrowserClientCallback(const std::string& name, int count, const JSArg* args) = 0;  // 4
    virtual void BrowserReceiveTitle(const std::wstring& title, const std::wstring& frameName) = 0; // 5
    virtual void BrowserEvent6(intptr_t engineData) = 0;                                            // 6
    virtual void BrowserChangeCursor(HCURSOR cursor) = 0;                                           // 7
    virtual void BrowserEvent8(intptr_t engineData) = 0;                                            // 8
    virtual void BrowserEvent9(intptr_t engineData) = 0;                                            // 9
};

class IWebView {
public:
    virtual void Release() = 0;                               // 0
    virtual void SetListener(IWebViewListener* listener) = 0; // 1
    virtual IWebViewListener* GetListener() = 0;              // 2
    virtual void LoadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                         const std::string& engineArg4, const std::string& postData,
                         const std::string& boundary) = 0;                                        // 3
    virtual void LoadHTML(const std::string& html, const std::wstring& frameName) = 0;            // 4
    virtual void LoadFile(const std::string& file, const std::wstring& frameName) = 0;            // 5
    virtual void GoToHistoryOffset(int offset) = 0;                                               // 6
    virtual void ExecuteJavascript(const std::string& script, const std::wstring& frameName) = 0; // 7
    virtual void SetProperty(const std::string& name, const JSArg& value) = 0;                    // 8
    virtual void SetCallback(const std::string& name) = 0;                                        // 9
    virtual bool IsDirty() = 0;                                                                   // 10
    virtual void Render(uint8_t* destination, int rowSpan, int depth, WebRect* extraRect,
                        BackgroundInfo* background, WebRect* opaqueRect) = 0; // 11
    virtual void SetTransparent(bool transparent) = 0;                        // 12
    virtual void SetRenderMode(int mode) = 0;                                 // 13
    virtual void InjectMouseMove(int x, int y) = 0;                           // 14
    virtual void InjectMouseDown(int button) = 0;                             // 15: 0 left, 1 right, 2 middle
    virtual void InjectMouseUp(int button) = 0;                               // 16
    virtual void InjectMouseWheel(int notches) = 0;                           // 17
    virtual void InjectKeyboardEvent(HWND window, unsigned message, uint64_t wParam,
                                     int64_t lParam) = 0;             // 18
    virtual void Cut() = 0;                                           // 19
    virtual void Copy() = 0;                                          // 20
    virtual void Paste() = 0;                                         // 21
    virtual void SelectAll() = 0;                                     // 22
    virtual void DeselectAll() = 0;                                   // 23
    virtual void GetContentAsText(wchar_t* buffer, int maxChars) = 0; // 24
    virtual void ZoomIn() = 0;                                        // 25
    virtual void ZoomOut() = 0;                                       // 26
    virtual void ResetZoom() = 0;                                     // 27
    virtual void Resize(int width, int height) = 0;                   // 28
    virtual void Focus() = 0;                                         // 29
    virtual void Unfocus() = 0;                                       // 30
    // Two slots past the contract's 31, for the game's origin checks (an obvious fault otherwise): the
    // contract tells the game neither which document a page call or title comes from nor lets it run a
    // script only in the service's page, so any page a view reaches (an advert, a link followed) could
    // set coins and boosts or have the player's stored data written into its own scripts.
    //
    // During a listener call this view delivers: the origin of the document
    // behind the event, "scheme://host[:port]", or the full URL of a file
    // document, taken from the browser's own records. Empty otherwise.
    virtual std::string GetEventOrigin() = 0; // 31
    // Runs the script only when the named frame's current document has this
    // origin; the check holds for the document the script then runs in.
    virtual bool ExecuteJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                           const std::string& origin) = 0; // 32
};

class IWebApi {
public:
    virtual void Release() = 0; // 0: the engine and the views live on
    virtual void Update() = 0;  // 1: once per frame; listener calls happen here
    virtual void Pause() = 0;   // 2
    virtual void Resume() = 0;  // 3
    virtual IWebView* CreateWebView(int width, int height, bool transparent, bool engineOption,
                                    int engineValue) = 0;                                // 4
    virtual void SetBaseDirectory(const std::string& folder) = 0;                        // 5
    virtual std::string GetBaseDirectory() = 0;                                          // 6
    virtual void SetCustomResponsePage(int statusCode, const std::string& fileName) = 0; // 7
};

using CreateWebApiFunction = IWebApi* (*)(const WebApiConfig* config);

} // namespace Webkin

// The library's one export: null for a null config or a version other than
// 2, and null when no web engine is installed.
extern "C" __attribute__((visibility("default"))) Webkin::IWebApi*
WK_CreateWebApi(const Webkin::WebApiConfig* config);
