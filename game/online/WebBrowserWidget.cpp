#include "game/online/WebBrowserWidget.h"

#include "game/online/FlashCursor.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/FormatString.h"
#include "framework/core/ModVal.h"
#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"
#include "framework/display/RTPoolRef.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/Buffer.h"
#include "framework/widget/WidgetManager.h"
#include "game/online/FacebookWidget.h"
#include "game/online/OnlineHost.h"
#include "platform/os/FileSystem.h"
#include "platform/os/SharedLibrary.h"
#include "platform/window/Cursor.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Sorvan {

namespace {

constexpr const char* kLibraryFile = "libwebkin.so";

Webkin::IWebApi* sWebApi = nullptr;
std::vector<Webkin::IWebView*> sLiveViews;
int sLastPumpedUpdate = -1;
bool sRenderModeSwitch = false;
Webkin::CreateWebApiFunction sExportForTests = nullptr;

// Never closed: views made from it live until the process ends.
Platform::SharedLibrary& Library() {
    static auto* library = new Platform::SharedLibrary;
    return *library;
}

LocalPerfApi& PerfApi() {
    static LocalPerfApi perf;
    return perf;
}

// Page events are outside input that a demo file has no record of.
bool DemoRunning() {
    return gSorvanAppBase && (gSorvanAppBase->mRecordingDemo || gSorvanAppBase->mPlayingDemo);
}

// The export of the library file beside the program; null when there is none.
Webkin::CreateWebApiFunction FindExport() {
    if (sExportForTests) return sExportForTests;
    Platform::SharedLibrary& library = Library();
    if (!library.IsOpen()) {
        for (const std::string& path : Platform::LibraryCandidatesBesideExecutable(kLibraryFile))
            if (library.Open(path)) break;
        if (!library.IsOpen()) return nullptr;
    }
    return reinterpret_cast<Webkin::CreateWebApiFunction>(library.Find("WK_CreateWebApi"));
}

std::wstring EnginePath(const std::string& path) {
    return path.empty() ? std::wstring() : UTF8ToWString(GetDiskPath(path));
}

// The page the browser shows for a missing page lives in the local page folder; it comes from the
// game's content and is copied there once.
void ProvideNotFoundPage(const std::string& webFolder) {
    const std::string page = webFolder + "404response.html";
    if (FileExists(page) || !gSorvanAppBase) return;
    Buffer content;
    if (!gSorvanAppBase->ReadBufferFromFile("web\\404response.html", &content) || !content.GetDataPtr())
        return;
    MakeDirectories(webFolder);
    if (!Platform::WriteFileAtomically(GetDiskPath(page), content.GetDataPtr(),
                                       static_cast<size_t>(content.GetDataLen())))
        DebugPrint("Could not write %s\r\n", GetDiskPath(page).c_str());
}

// The social widget whose player paths the engine takes: the one the view belongs to, which holds
// them while it is still being made (before the application knows it), else the application's.
const FacebookWidget* PathOwner(const WebBrowserWidget* widget) {
    for (const WidgetContainer* up = widget->mParent; up; up = up->mParent)
        if (const auto* social = dynamic_cast<const FacebookWidget*>(up)) return social;
    return GetOnlineHost().GetSocialWidget();
}

// Binds the library object; false when there is none. Nothing is reported: the game plays offline.
bool BindWebApi(const WebBrowserWidget* widget) {
    if (sWebApi) return true;
    if (DemoRunning()) return false;
    std::unique_lock<CriticalSection> lock;
    if (gSorvanAppBase) lock = std::unique_lock<CriticalSection>(gSorvanAppBase->mCritSect);
    if (Webkin::CreateWebApiFunction create = FindExport()) {
        const FacebookWidget* social = PathOwner(widget);
        const std::wstring cookieFile = EnginePath(social ? social->mCookieFile : std::string());
        const std::wstring cacheFolder = EnginePath(social ? social->mWebCacheFolder : std::string());
        Webkin::WebApiConfig config{};
        config.version = Webkin::kWebApiVersion;
        config.flags = 1;
        config.cookieFile = cookieFile.empty() ? nullptr : cookieFile.c_str();
        config.cacheFolder = cacheFolder.empty() ? nullptr : cacheFolder.c_str();
        config.perfApi = &PerfApi();
        sWebApi = create(&config);
    }
    if (!sWebApi) return false;
    const std::string webFolder = GetAppDataFolder() + "web\\";
    ProvideNotFoundPage(webFolder);
    sWebApi->SetBaseDirectory(GetDiskPath(webFolder));
    sWebApi->SetCustomResponsePage(404, "404response.html");
    return true;
}

int CursorKind() {
    return gSorvanAppBase ? gSorvanAppBase->mCursorNum : 0;
}

} // namespace

bool WebBrowserListener::BrowserAllowNavigation(const std::string&, intptr_t) {
    return true;
}
void WebBrowserListener::BrowserBeginNavigation(const std::string&, const std::wstring&) {}
void WebBrowserListener::BrowserBeginLoading(const std::string&, const std::wstring&, int, intptr_t) {}
void WebBrowserListener::BrowserFinishLoading() {}
void WebBrowserListener::BrowserClientCallback(const std::string&, const std::vector<Webkin::JSArg>&) {}
void WebBrowserListener::BrowserReceiveTitle(const std::wstring&, const std::wstring&) {}
void WebBrowserListener::BrowserEvent6(intptr_t) {}
void WebBrowserListener::BrowserChangeCursor(const Webkin::HCURSOR&) {}
void WebBrowserListener::BrowserEvent8(intptr_t) {}
void WebBrowserListener::BrowserEvent9(intptr_t) {}

bool WebBrowserWidgetListenerProxy::BrowserAllowNavigation(const std::string& url, intptr_t engineData) {
    return mTarget->BrowserAllowNavigation(url, engineData);
}
void WebBrowserWidgetListenerProxy::BrowserBeginNavigation(const std::string& url,
                                                           const std::wstring& frameName) {
    mTarget->BrowserBeginNavigation(url, frameName);
}
void WebBrowserWidgetListenerProxy::BrowserBeginLoading(const std::string& url, const std::wstring& frameName,
                                                        int statusCode, intptr_t engineData) {
    mTarget->BrowserBeginLoading(url, frameName, statusCode, engineData);
}
void WebBrowserWidgetListenerProxy::BrowserFinishLoading() {
    // A page with animated content has just loaded its plug-in: its cursors become the game's.
    InstallFlashCursorHook();
    mTarget->BrowserFinishLoading();
}
void WebBrowserWidgetListenerProxy::BrowserClientCallback(const std::string& name, int count,
                                                          const Webkin::JSArg* args) {
    std::vector<Webkin::JSArg> copied(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < copied.size(); ++i) {
        const Webkin::JSArg& from = args[i];
        Webkin::JSArg& to = copied[i];
        to.type = from.type;
        switch (from.type) {
        case 1:
            to.intValue = from.intValue != 0 ? 1 : 0;
            break;
        case 2:
            to.intValue = from.intValue;
            break;
        case 3:
            to.doubleValue = from.doubleValue;
            break;
        case 4:
            to.text = from.text;
            break;
        default:
            to.type = 0;
            break;
        }
    }
    mTarget->BrowserClientCallback(name, copied);
}
void WebBrowserWidgetListenerProxy::BrowserReceiveTitle(const std::wstring& title,
                                                        const std::wstring& frameName) {
    mTarget->BrowserReceiveTitle(title, frameName);
}
void WebBrowserWidgetListenerProxy::BrowserEvent6(intptr_t engineData) {
    mTarget->BrowserEvent6(engineData);
}
void WebBrowserWidgetListenerProxy::BrowserChangeCursor(Webkin::HCURSOR cursor) {
    // The two modules share no cursor table: the id crosses, the game's own shared cursor is passed on.
    const Webkin::HCURSOR handle = reinterpret_cast<Webkin::HCURSOR>(
        LoadSystemCursor(static_cast<int>(reinterpret_cast<intptr_t>(cursor))));
    mTarget->BrowserChangeCursor(handle);
}
void WebBrowserWidgetListenerProxy::BrowserEvent8(intptr_t engineData) {
    mTarget->BrowserEvent8(engineData);
}
void WebBrowserWidgetListenerProxy::BrowserEvent9(intptr_t engineData) {
    mTarget->BrowserEvent9(engineData);
}

void LocalPerfApi::BeginSection(const char* name) {
    ProfilerBegin(name);
}
void LocalPerfApi::EndSection(const char* name) {
    ProfilerEnd(name);
}

bool JSArgToBool(const Webkin::JSArg& arg) {
    switch (arg.type) {
    case 1:
    case 2:
        return arg.intValue != 0;
    case 3:
        return arg.doubleValue != 0; // a NaN counts as true
    case 4:
        return arg.text == "1" || arg.text == "true";
    default:
        return false;
    }
}

std::string JSArgToString(const Webkin::JSArg& arg) {
    switch (arg.type) {
    case 1:
        return arg.intValue ? "true" : "false";
    case 2:
        return FormatString("%d", arg.intValue);
    case 3:
        return FormatString("%f", arg.doubleValue);
    case 4:
        return arg.text;
    default:
        return std::string();
    }
}

WebBrowserWidget::WebBrowserWidget(WebBrowserListener* listener) {
    if (listener) listenerProxy = new WebBrowserWidgetListenerProxy(listener);
    mHasAlpha = true;
}

WebBrowserWidget::~WebBrowserWidget() {
    ReleaseView();
    delete listenerProxy;
}

void WebBrowserWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    CreateView();
}

void WebBrowserWidget::CreateView() {
    if (view) {
        delete renderImage;
        renderImage = nullptr;
        view->Resize(mWidth, mHeight);
        return;
    }
    if (!BindWebApi(this)) return;
    view = sWebApi->CreateWebView(mWidth, mHeight, transparent, false, 70);
    if (!view) return;
    if (sRenderModeSwitch) view->SetRenderMode(2);
    if (listenerProxy) view->SetListener(listenerProxy);
    sLiveViews.push_back(view);
}

void WebBrowserWidget::ReleaseView() {
    delete renderImage;
    renderImage = nullptr;
    if (!view) return;
    auto it = std::find(sLiveViews.begin(), sLiveViews.end(), view);
    if (it != sLiveViews.end()) sLiveViews.erase(it);
    view->Release();
    view = nullptr;
    if (sLiveViews.empty() && sWebApi) {
        sWebApi->Release();
        sWebApi = nullptr;
    }
}

void WebBrowserWidget::LoadURL(const std::string& url, const std::wstring& frameName,
                               const std::string& engineArg3, const std::string& engineArg4,
                               const std::string& postData, const std::string& boundary) {
    if (sWebApi && view) view->LoadURL(url, frameName, engineArg3, engineArg4, postData, boundary);
}

void WebBrowserWidget::SetBackgroundImage(const std::string& name, const std::string& url, bool flag) {
    imageName = name;
    imageUrl = url;
    imageFlag = flag;
}

void WebBrowserWidget::Update() {
    Widget::Update();
    const int count = mWidgetManager ? mWidgetManager->mUpdateCnt : 0;
    if (count != sLastPumpedUpdate) {
        if (sWebApi) sWebApi->Update();
        sLastPumpedUpdate = count;
    }
    if (view && view->IsDirty()) {
        renderDirty = true;
        MarkDirty();
    }
}

void WebBrowserWidget::CutBackgroundOut() {
    backgroundWidth = std::max(mWidth, 0);
    backgroundHeight = std::max(mHeight, 0);
    backgroundPixels.assign(static_cast<size_t>(backgroundWidth) * backgroundHeight, 0);
    // Only the part of the widget that lies on the captured screen is copied.
    const int left = std::max(mX, 0), right = std::min(mX + backgroundWidth, screenWidth);
    const int top = std::max(mY, 0), bottom = std::min(mY + backgroundHeight, screenHeight);
    if (left >= right || top >= bottom) return;
    for (int sy = top; sy < bottom; ++sy)
        std::memcpy(&backgroundPixels[static_cast<size_t>(sy - mY) * backgroundWidth + (left - mX)],
                    &screenPixels[static_cast<size_t>(sy) * screenWidth + left],
                    static_cast<size_t>(right - left) * sizeof(uint32_t));
}

void WebBrowserWidget::Draw(Graphics* g) {
    if (!view || mWidth <= 0 || mHeight <= 0) return;
    if (!renderImage) {
        renderImage = new MemoryImage();
        renderImage->Create(mWidth, mHeight);
        renderImage->mFlags |=
            MemoryImage::FLAG_MINSUBDIVIDE | MemoryImage::FLAG_A8R8G8B8 | MemoryImage::FLAG_NOTRIREP;
        renderImage->SetSkipTriRepRebuild(true);
        renderDirty = true;
    }
    if (renderDirty) {
        Webkin::BackgroundInfo background{};
        Webkin::BackgroundInfo* passed = nullptr;
        if (GetModValInt(SORVAN_MODVAL_MARKER(0), 1) != 0 && transparent && !imageUrl.empty() &&
            !screenPixels.empty()) {
            if (backgroundPixels.empty() || backgroundWidth != mWidth || backgroundHeight != mHeight)
                CutBackgroundOut();
            background.pixels = backgroundPixels.data();
            background.width = mWidth;
            background.height = mHeight;
            background.rowSpan = mWidth * 4;
            background.bitsPerPixel = 32;
            background.imageUrl = imageUrl.c_str();
            background.imageName = imageName.c_str();
            background.imageFlag = imageFlag ? 1 : 0;
            passed = &background;
        }
        Webkin::WebRect opaque{opaqueRect.mX, opaqueRect.mY, opaqueRect.mWidth, opaqueRect.mHeight};
        const bool hasOpaque = opaqueRect.mWidth > 0 && opaqueRect.mHeight > 0;
        uint32_t* bits = renderImage->GetBits();
        view->Render(reinterpret_cast<uint8_t*>(bits), mWidth * 4, 4, nullptr, passed,
                     hasOpaque ? &opaque : nullptr);
        if (!transparent || passed) {
            const size_t n = static_cast<size_t>(mWidth) * mHeight;
            for (size_t i = 0; i < n; ++i)
                bits[i] |= 0xFF000000u;
            renderImage->BitsChangedAllOpaque(); // its commit need not scan the pixels just made opaque
        } else {
            renderImage->BitsChanged();
        }
        renderDirty = false;
    }
    g->DrawImage(renderImage, 0, 0);
}

void WebBrowserWidget::CaptureBackground() {
    ++mBackgroundCaptures;
    OnlineHost& host = GetOnlineHost();
    screenPixels.clear();
    backgroundPixels.clear();
    screenWidth = screenHeight = backgroundWidth = backgroundHeight = 0;
    const int width = host.GetWidth(), height = host.GetHeight();
    if (host.GetWidgetManager() && width > 0 && height > 0) {
        RTPoolRef target;
        if (DDImage* image = target.Acquire(0, width, height, nullptr)) {
            {
                Graphics g(image);
                host.DrawScreenUnshaded(&g);
            }
            image->PurgeBits();
            if (const uint32_t* bits = image->GetBits()) {
                screenWidth = image->mWidth;
                screenHeight = image->mHeight;
                screenPixels.assign(bits, bits + static_cast<size_t>(screenWidth) * screenHeight);
                CutBackgroundOut();
            }
        }
        target.Release();
    }
    if (view) {
        view->ExecuteJavascript("document.body.style.backgroundColor = '#000000'", L"");
        view->ExecuteJavascript("document.body.style.backgroundColor = '#FFFFFF'", L"");
    }
}

void WebBrowserWidget::KeyMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (!view) return;
    constexpr uint32_t kSysKeyDown = 0x104;
    constexpr uint64_t kLeft = 0x25, kRight = 0x27, kAlt = 0x12, kControl = 0x11, kA = 0x41;
    const bool* keys = mWidgetManager ? mWidgetManager->mKeyDown : nullptr;
    if (historyKeys && message == kSysKeyDown && keys && keys[kAlt]) {
        if (wParam == kLeft) {
            view->GoToHistoryOffset(-1);
            return;
        }
        if (wParam == kRight) {
            view->GoToHistoryOffset(1);
            return;
        }
    }
    if (wParam == kA && keys && keys[kControl]) return;
    view->InjectKeyboardEvent(window, message, wParam, lParam);
}

void WebBrowserWidget::MouseLeave() {
    if (view) view->InjectMouseMove(-1000, -1000);
}

void WebBrowserWidget::MouseMove(int x, int y) {
    if (view && (!gSorvanAppBase || gSorvanAppBase->mHasFocus)) view->InjectMouseMove(x, y);
}

void WebBrowserWidget::MouseDown(int x, int y, int button, int clickCount) {
    (void)x, (void)y, (void)clickCount;
    if (!view) return;
    view->InjectMouseDown(button);
    if (CursorKind() != 3) view->DeselectAll();
}

void WebBrowserWidget::MouseUp(int x, int y, int button, int clickCount) {
    (void)x, (void)y, (void)clickCount;
    if (!view) return;
    view->InjectMouseUp(button);
    if (CursorKind() != 3) view->DeselectAll();
}

void WebBrowserWidget::MouseDrag(int x, int y) {
    if (!view) return;
    MouseMove(x, y);
    if (CursorKind() != 3) view->DeselectAll();
}

void WebBrowserWidget::MouseWheel(int notches) {
    if (view) view->InjectMouseWheel(notches);
}

bool WebBrowserWidget::IsPointVisible(int x, int y) {
    if (!renderImage || renderImage->mWidth != mWidth || renderImage->mHeight != mHeight) return true;
    if (CursorKind() != 0 && mWidgetManager && mWidgetManager->mOverWidget == this) return true;
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return false;
    const uint32_t* bits = renderImage->GetBits();
    return bits && bits[static_cast<size_t>(y) * mWidth + x] > 0x08000000u;
}

void SetWebViewRenderMode(bool on) {
    sRenderModeSwitch = on;
    for (Webkin::IWebView* v : sLiveViews)
        if (v) v->SetRenderMode(on ? 2 : 0);
}

bool GetWebViewRenderMode() {
    return sRenderModeSwitch;
}

Webkin::CreateWebApiFunction GetWebApiExportForTests() {
    return sExportForTests;
}

Webkin::IWebApi* GetWebApi() {
    return sWebApi;
}

void SetWebApiExportForTests(Webkin::CreateWebApiFunction createWebApi) {
    sExportForTests = createWebApi;
    sLastPumpedUpdate = -1;
}

} // namespace Sorvan
