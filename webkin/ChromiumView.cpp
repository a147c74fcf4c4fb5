#include "webkin/ChromiumView.h"
#include "webkin/ChromiumCore.h"
#include "webkin/DevToolsConnection.h"
#include "webkin/Log.h"
#include "webkin/PageScript.h"
#include "platform/text/Utf16.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Webkin {

namespace {

// The browser's own zoom steps.
constexpr double kZoomLevels[] = {0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                  1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};
constexpr int kZoomDefault = 7;
constexpr int kZoomCount = int(sizeof kZoomLevels / sizeof kZoomLevels[0]);

const char* ButtonName(Engine::MouseButton button) {
    switch (button) {
    case Engine::MouseButton::Middle:
        return "middle";
    case Engine::MouseButton::Right:
        return "right";
    default:
        return "left";
    }
}

int ButtonBit(Engine::MouseButton button) {
    switch (button) {
    case Engine::MouseButton::Middle:
        return 4;
    case Engine::MouseButton::Right:
        return 2;
    default:
        return 1;
    }
}

bool NetworkScheme(const std::string& url) {
    for (const char* scheme : {"http:", "https:", "file:"})
        if (url.size() >= std::strlen(scheme) &&
            std::equal(scheme, scheme + std::strlen(scheme), url.begin(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return true;
    return false;
}

uint32_t Over(uint32_t page, uint32_t under) {
    uint32_t alpha = page >> 24;
    if (alpha == 255) return page;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t p = (page >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        out |= ((p * alpha + u * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

std::string PercentEncodePath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

ChromiumView::ChromiumView(ChromiumCore& core, uint64_t id, int width, int height, bool transparent)
    : mCore(core), mId(id), mWidth(std::max(width, 1)), mHeight(std::max(height, 1)),
      mTransparent(transparent), mZoomIndex(kZoomDefault) {}

ChromiumView::~ChromiumView() = default;

void ChromiumView::destroy() {
    mListener = nullptr;
    mDestroyed = true;
    mCore.Forget(this);
}

std::vector<std::string> ChromiumView::Sessions() const {
    std::vector<std::string> sessions(mChildSessions.begin(), mChildSessions.end());
    if (!mSessionId.empty()) sessions.push_back(mSessionId);
    return sessions;
}

void ChromiumView::Send(const std::string& method, const Json& params, const std::string& sessionId) {
    if (DevToolsConnection* browser = mCore.RunningBrowser())
        browser->Send(method, params, sessionId.empty() ? mSessionId : sessionId);
}

bool ChromiumView::EnsureTarget() {
    if (mDestroyed) return false;
    if (!mSessionId.empty() && mGeneration == mCore.Generation() && mCore.RunningBrowser()) return true;
    DevToolsConnection* browser = mCore.Browser();
    if (!browser) return false;
    // A new browser, or the first page: everything about the old target is gone.
    mFrames.clear();
    mContexts.clear();
    mRequestUrls.clear();
    mDeniedRequests.clear();
    mPendingPosts.clear();
    mChildSessions.clear();
    mSuppressMainStops = 0;
    mMainLoading = false;
    mNavigatedSinceAttach = false;
    mScreencasting = false;
    mScriptIds.clear();
    mSessionId.clear();
    mCursorId = 0;
    auto created = browser->Call("Target.createTarget",
                                 {{"url", "about:blank"}, {"width", mWidth}, {"height", mHeight}});
    if (!created || created->failed) return false;
    mTargetId = JsonString(created->result, "targetId");
    auto attached = browser->Call("Target.attachToTarget", {{"targetId", mTargetId}, {"flatten", true}});
    if (!attached || attached->failed || JsonString(attached->result, "sessionId").empty()) {
        browser->Send("Target.closeTarget", {{"targetId", mTargetId}});
        mTargetId.clear();
        return false;
    }
    mSessionId = JsonString(attached->result, "sessionId");
    mGeneration = mCore.Generation();
    mCore.MapSession(mSessionId, this);
    // The main frame carries the target's id.
    mFrames[mTargetId] = Frame{std::string(), std::string(), "about:blank", std::string(), mSessionId};
    ApplyMetrics();
    ApplyBackground();
    if (!mFocused) Send("Emulation.setFocusEmulationEnabled", {{"enabled", false}});
    SetUpSession(mSessionId, true);
    if (mScreencastWanted && !mFramesPaused) StartScreencast();
    return true;
}

void ChromiumView::SetUpSession(const std::string& sessionId, bool main) {
    DevToolsConnection* browser = mCore.RunningBrowser();
    if (!browser) return;
    browser->Send("Page.enable", Json::object(), sessionId);
    browser->Send("Runtime.enable", Json::object(), sessionId);
    browser->Send("Network.enable", Json::object(), sessionId);
    browser->Send("Fetch.enable",
                  {{"patterns", Json::array({{{"resourceType", "Document"}, {"requestStage", "Request"}},
                                             {{"resourceType", "Document"}, {"requestStage", "Response"}}})}},
                  sessionId);
    browser->Send("Runtime.addBinding", {{"name", mCore.BindingName()}}, sessionId);
    // Waiting for this answer means the page's process holds the binding and
    // the script before a navigation can commit a document.
    AddBootstrap(sessionId);
    browser->Send("Target.setAutoAttach",
                  {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, sessionId);
    if (!main) browser->Send("Runtime.runIfWaitingForDebugger", Json::object(), sessionId);
}

void ChromiumView::AddBootstrap(const std::string& sessionId) {
    DevToolsConnection* browser = mCore.RunningBrowser();
    if (!browser) return;
    auto added =
        browser->Call("Page.addScriptToEvaluateOnNewDocument",
                      {{"source", BootstrapScript(mCore.BindingName(), mCallbackNames, true)}}, sessionId);
    if (added && !added->failed) mScriptIds[sessionId] = JsonString(added->result, "identifier");
}

void ChromiumView::ApplyMetrics() {
    Send("Emulation.setDeviceMetricsOverride",
         {{"width", mWidth}, {"height", mHeight}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

void ChromiumView::ApplyBackground() {
    if (mTransparent) {
        Send("Emulation.setDefaultBackgroundColorOverride",
             {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}});
    } else {
        Send("Emulation.setDefaultBackgroundColorOverride", Json::object());
    }
}

void ChromiumView::StartScreencast() {
    if (mSessionId.empty() || mScreencasting) return;
    Send("Page.startScreencast",
         {{"format", "png"}, {"maxWidth", mWidth}, {"maxHeight", mHeight}, {"everyNthFrame", 1}});
    mScreencasting = true;
}

void ChromiumView::StopScreencast() {
    if (!mScreencasting) return;
    Send("Page.stopScreencast", Json::object());
    mScreencasting = false;
}

void ChromiumView::PauseFrames(bool paused) {
    mFramesPaused = paused;
    if (paused) {
        StopScreencast();
    } else if (mScreencastWanted && !mSessionId.empty() && mCore.RunningBrowser()) {
        StartScreencast();
    }
}

void ChromiumView::EndUpdate() {
    // The browser lets only a few frames wait for their acknowledgement and drops the changes painted
    // meanwhile, for good: a page that then stands still would stay drawn as it was when the game stopped
    // reading (its window in the background or minimised). A new screencast starts with the page as it is.
    const bool waited = mFramesThisUpdate > 1;
    mFramesThisUpdate = 0;
    if (waited && mScreencasting && !mFramesPaused) {
        StopScreencast();
        StartScreencast();
    }
}

std::string ChromiumView::FrameIdByName(const std::wstring& frameName) const {
    if (frameName.empty()) return mSessionId.empty() ? std::string() : mTargetId;
    std::string name = Sorvan::Platform::Utf16ToUtf8(frameName);
    for (const auto& [id, frame] : mFrames)
        if (!frame.parentId.empty() && frame.name == name) return id;
    return std::string();
}

std::wstring ChromiumView::FrameNameOf(const std::string& frameId, const std::string& sessionId) {
    if (frameId.empty() || frameId == mTargetId) return std::wstring();
    auto found = mFrames.find(frameId);
    if (found == mFrames.end() || found->second.name.empty()) {
        // A new frame's name is known to the frame tree before its first navigation commits.
        DevToolsConnection* browser = mCore.RunningBrowser();
        auto tree = browser ? browser->Call("Page.getFrameTree", Json::object(), sessionId,
                                            std::chrono::milliseconds(2000))
                            : std::nullopt;
        if (tree && !tree->failed) {
            std::vector<const Json*> pending = {&JsonField(tree->result, "frameTree")};
            while (!pending.empty()) {
                const Json* node = pending.back();
                pending.pop_back();
                const Json& frame = JsonField(*node, "frame");
                std::string id = JsonString(frame, "id");
                if (!id.empty()) {
                    Frame& known = mFrames[id];
                    known.parentId = JsonString(frame, "parentId", known.parentId);
                    if (known.name.empty()) known.name = JsonString(frame, "name");
                    if (known.sessionId.empty()) known.sessionId = sessionId;
                }
                const Json& children = JsonField(*node, "childFrames");
                if (children.is_array())
                    for (const Json& child : children)
                        pending.push_back(&child);
            }
        }
        found = mFrames.find(frameId);
        if (found == mFrames.end()) return std::wstring();
    }
    if (found->second.parentId.empty()) return std::wstring();
    return Sorvan::Platform::Utf8ToUtf16(found->second.name);
}

const ChromiumView::Context* ChromiumView::DefaultContextOf(const std::string& frameId) const {
    for (const auto& [key, context] : mContexts)
        if (context.frameId == frameId && context.isDefault) return &context;
    return nullptr;
}

std::string ChromiumView::OriginOfFrame(const std::string& frameId) const {
    auto found = mFrames.find(frameId);
    if (found == mFrames.end()) return std::string();
    std::string byUrl = OriginOfUrl(found->second.url);
    if (!byUrl.empty()) return byUrl;
    const std::string& origin = found->second.securityOrigin;
    return origin == "://" || origin == "null" ? std::string() : origin;
}

std::string ChromiumView::OriginOfContext(const Context& context) const {
    // File documents are told apart by their whole URL, which only the frame record has.
    if (context.origin.rfind("file:", 0) == 0) return OriginOfFrame(context.frameId);
    if (context.origin == "://" || context.origin == "null") return std::string();
    return context.origin;
}

bool ChromiumView::BeginEvent(const std::string& origin) {
    mEventOrigin = origin;
    return mListener != nullptr;
}

bool ChromiumView::EndEvent() {
    if (mDestroyed) return false;
    mEventOrigin.clear();
    return true;
}

void ChromiumView::loadURL(const std::string& url, const std::wstring& frameName,
                           const std::string& engineArg3, const std::string& engineArg4,
                           const std::string& postData, const std::string& boundary) {
    if (!engineArg3.empty() || !engineArg4.empty())
        LogOnce("loadURL-args", "the third and fourth load arguments belong to another engine; ignored");
    if (!EnsureTarget()) {
        mFailurePending = true;
        mFailureUrl = url;
        return;
    }
    std::string frameId = FrameIdByName(frameName);
    if (frameId.empty()) {
        LogLine("no frame named " + Sorvan::Platform::Utf16ToUtf8(frameName) + "; nothing loaded");
        return;
    }
    if (!postData.empty()) mPendingPosts[frameId] = PendingPost{postData, boundary};
    if (frameId == mTargetId) {
        mLoadInFlight = true;
        mLoadUrl = url;
    }
    Json params = {{"url", url}};
    if (frameId != mTargetId) params["frameId"] = frameId;
    auto it = mFrames.find(frameId);
    Send("Page.navigate", params, it != mFrames.end() ? it->second.sessionId : mSessionId);
}

void ChromiumView::loadHTML(const std::string& html, const std::wstring& frameName) {
    if (!EnsureTarget()) return;
    std::string frameId = FrameIdByName(frameName);
    if (frameId.empty()) {
        LogLine("no frame named " + Sorvan::Platform::Utf16ToUtf8(frameName) + "; no markup shown");
        return;
    }
    Send("Page.setDocumentContent", {{"frameId", frameId}, {"html", html}}, mFrames[frameId].sessionId);
}

void ChromiumView::loadFile(const std::string& file, const std::wstring& frameName) {
    std::string folder = mCore.LocalFolder();
    std::string relative = file;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    bool inside = !folder.empty() && !relative.empty() && relative[0] != '/';
    for (size_t start = 0; inside && start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) inside = false;
        start = end + 1;
    }
    if (!inside) {
        LogLine("local file " + file + " is not inside the base folder; not loaded");
        return;
    }
    loadURL("file://" + PercentEncodePath(folder + relative), frameName, std::string(), std::string(),
            std::string(), std::string());
}

void ChromiumView::goToHistoryOffset(int offset) {
    DevToolsConnection* browser = mCore.RunningBrowser();
    if (!browser || mSessionId.empty() || mGeneration != mCore.Generation()) return;
    auto history = browser->Call("Page.getNavigationHistory", Json::object(), mSessionId,
                                 std::chrono::milliseconds(2000));
    if (!history || history->failed) return;
    const Json& entries = JsonField(history->result, "entries");
    int64_t index = JsonInt(history->result, "currentIndex", -1) + offset;
    if (!entries.is_array() || index < 0 || index >= int64_t(entries.size())) return;
    mLoadInFlight = true;
    mLoadUrl = JsonString(entries[size_t(index)], "url");
    Send("Page.navigateToHistoryEntry", {{"entryId", JsonInt(entries[size_t(index)], "id")}});
}

bool ChromiumView::Evaluate(const std::string& script, const std::wstring& frameName,
                            const std::string* requiredOrigin) {
    if (mSessionId.empty() || mGeneration != mCore.Generation() || !mCore.RunningBrowser()) {
        LogLine("no page to run a script in");
        return false;
    }
    std::string frameId = FrameIdByName(frameName);
    const Context* context = frameId.empty() ? nullptr : DefaultContextOf(frameId);
    if (!context) {
        LogLine("no frame named \"" + Sorvan::Platform::Utf16ToUtf8(frameName) + "\" to run a script in");
        return false;
    }
    // The context stands for one document: should the frame have moved on,
    // the browser refuses the script rather than run it in the new document.
    if (requiredOrigin && OriginOfContext(*context) != *requiredOrigin) return false;
    Send("Runtime.evaluate", {{"expression", script}, {"contextId", context->id}}, context->sessionId);
    return true;
}

void ChromiumView::executeJavascript(const std::string& script, const std::wstring& frameName) {
    Evaluate(script, frameName, nullptr);
}

bool ChromiumView::executeJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                             const std::string& origin) {
    return Evaluate(script, frameName, &origin);
}

void ChromiumView::setProperty(const std::string& name, const Engine::JSValue& value) {
    Evaluate(PropertyScript(name, value), std::wstring(), nullptr);
}

void ChromiumView::setCallback(const std::string& name) {
    if (name.empty() || std::find(mCallbackNames.begin(), mCallbackNames.end(), name) != mCallbackNames.end())
        return;
    mCallbackNames.push_back(name);
    DevToolsConnection* browser = mCore.RunningBrowser();
    if (!browser || mSessionId.empty() || mGeneration != mCore.Generation()) return;
    for (const std::string& session : Sessions()) {
        auto old = mScriptIds.find(session);
        if (old != mScriptIds.end())
            browser->Send("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", old->second}}, session);
        AddBootstrap(session);
        // Put the binding back on the current documents' global objects for
        // the names-only script, which takes it away again.
        browser->Send("Runtime.removeBinding", {{"name", mCore.BindingName()}}, session);
        browser->Send("Runtime.addBinding", {{"name", mCore.BindingName()}}, session);
    }
    std::string script = BootstrapScript(mCore.BindingName(), mCallbackNames, false);
    for (const auto& [key, context] : mContexts)
        if (context.isDefault)
            browser->Send("Runtime.evaluate", {{"expression", script}, {"contextId", context.id}},
                          context.sessionId);
}

bool ChromiumView::isDirty() {
    return mFrameArrived || !mEverRendered;
}

void ChromiumView::render(uint8_t* destination, int rowSpan, int depth, WebRect* extraRect,
                          BackgroundInfo* background, WebRect* opaqueRect) {
    mEverRendered = true;
    if (!mScreencastWanted) {
        mScreencastWanted = true;
        if (!mSessionId.empty() && mGeneration == mCore.Generation() && !mFramesPaused) StartScreencast();
    }
    if (extraRect) LogOnce("render-extra", "the extra render rectangle belongs to another engine; ignored");
    if (!destination || depth != 4 || rowSpan < mWidth * 4) {
        LogOnce("render-depth", "render wants 4 bytes per pixel and a whole row; nothing drawn");
        return;
    }
    if (mFrameArrived) {
        Engine::WebPerfApi* perf = mCore.Perf();
        if (perf) perf->beginSection("webkin.decode");
        DecodedFrame frame;
        if (DecodeFrame(mNewestFrame, frame)) {
            Unpremultiply(frame);
            mDecoded = std::move(frame);
        } else {
            LogOnce("frame-damaged", "a damaged frame from the browser was dropped");
        }
        if (perf) perf->endSection("webkin.decode");
        mNewestFrame.clear();
        mFrameArrived = false;
    }
    if (mDecoded.pixels.empty()) return;
    bool composite = background && background->pixels && background->bitsPerPixel == 32 &&
                     background->width > 0 && background->height > 0 &&
                     background->rowSpan >= background->width * 4;
    int width = std::min(mWidth, mDecoded.width), height = std::min(mHeight, mDecoded.height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = mDecoded.pixels.data() + size_t(y) * size_t(mDecoded.width);
        auto* row = reinterpret_cast<uint32_t*>(destination + size_t(y) * size_t(rowSpan));
        const uint32_t* under =
            composite && y < background->height
                ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(background->pixels) +
                                                    size_t(y) * size_t(background->rowSpan))
                : nullptr;
        if (composite) {
            for (int x = 0; x < width; ++x)
                row[x] = Over(source[x], under && x < background->width ? under[x] : 0xFF000000u);
        } else {
            std::copy(source, source + width, row);
        }
    }
    if (opaqueRect && opaqueRect->width > 0 && opaqueRect->height > 0) {
        int x0 = std::max(opaqueRect->x, 0), y0 = std::max(opaqueRect->y, 0);
        int x1 = std::min(opaqueRect->x + opaqueRect->width, width);
        int y1 = std::min(opaqueRect->y + opaqueRect->height, height);
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(destination + size_t(y) * size_t(rowSpan));
            for (int x = x0; x < x1; ++x)
                row[x] |= 0xFF000000u;
        }
    }
}

void ChromiumView::setTransparent(bool transparent) {
    mTransparent = transparent;
    if (!mSessionId.empty() && mGeneration == mCore.Generation()) ApplyBackground();
}

void ChromiumView::setRenderMode(int) {
    LogOnce("render-mode", "render modes belong to another engine; ignored");
}

void ChromiumView::SendMouse(const char* type, int clickCount) {
    if (mSessionId.empty() || mCore.Paused() || mGeneration != mCore.Generation()) return;
    const char* held = (mButtonsHeld & 1)   ? "left"
                       : (mButtonsHeld & 2) ? "right"
                       : (mButtonsHeld & 4) ? "middle"
                                            : "none";
    Json params = {{"type", type},
                   {"x", mMouseX},
                   {"y", mMouseY},
                   {"buttons", mButtonsHeld},
                   {"modifiers", mKeyboard.Modifiers()}};
    if (std::strcmp(type, "mouseMoved") == 0) {
        params["button"] = held;
    } else {
        params["button"] = ButtonName(mLastPressButton);
        params["clickCount"] = clickCount;
    }
    Send("Input.dispatchMouseEvent", params);
}

void ChromiumView::injectMouseMove(int x, int y) {
    mMouseX = x;
    mMouseY = y;
    SendMouse("mouseMoved", 0);
}

void ChromiumView::injectMouseDown(Engine::MouseButton button) {
    auto now = std::chrono::steady_clock::now();
    bool again = mClickCount == 1 && button == mLastPressButton &&
                 now - mLastPressTime <= std::chrono::milliseconds(500) &&
                 std::abs(mMouseX - mLastPressX) <= 4 && std::abs(mMouseY - mLastPressY) <= 4;
    mClickCount = again ? 2 : 1;
    mLastPressButton = button;
    mLastPressTime = now;
    mLastPressX = mMouseX;
    mLastPressY = mMouseY;
    mButtonsHeld |= ButtonBit(button);
    SendMouse("mousePressed", mClickCount);
}

void ChromiumView::injectMouseUp(Engine::MouseButton button) {
    mButtonsHeld &= ~ButtonBit(button);
    Engine::MouseButton pressed = mLastPressButton;
    mLastPressButton = button;
    SendMouse("mouseReleased", button == pressed ? std::max(mClickCount, 1) : 1);
    mLastPressButton = pressed;
}

void ChromiumView::injectMouseWheel(int notches) {
    if (mSessionId.empty() || mCore.Paused() || mGeneration != mCore.Generation()) return;
    Send("Input.dispatchMouseEvent", {{"type", "mouseWheel"},
                                      {"x", mMouseX},
                                      {"y", mMouseY},
                                      {"deltaX", 0},
                                      {"deltaY", -notches * 120},
                                      {"modifiers", mKeyboard.Modifiers()}});
}

void ChromiumView::injectKeyboardEvent(HWND, unsigned message, uint32_t wParam, int32_t lParam) {
    Json params;
    if (!mKeyboard.Translate(message, wParam, lParam, params)) return;
    if (mSessionId.empty() || mCore.Paused() || mGeneration != mCore.Generation()) return;
    Send("Input.dispatchKeyEvent", params);
}

void ChromiumView::SendEditingCommand(const char* key, uint32_t virtualKey, const char* command) {
    if (mSessionId.empty() || mCore.Paused() || mGeneration != mCore.Generation()) return;
    std::string code = std::string("Key") + char(virtualKey);
    Send("Input.dispatchKeyEvent", {{"type", "rawKeyDown"},
                                    {"key", key},
                                    {"code", code},
                                    {"windowsVirtualKeyCode", virtualKey},
                                    {"modifiers", 2},
                                    {"commands", Json::array({command})}});
    Send("Input.dispatchKeyEvent", {{"type", "keyUp"},
                                    {"key", key},
                                    {"code", code},
                                    {"windowsVirtualKeyCode", virtualKey},
                                    {"modifiers", 2}});
}

void ChromiumView::cut() {
    SendEditingCommand("x", 'X', "cut");
}

void ChromiumView::copy() {
    SendEditingCommand("c", 'C', "copy");
}

void ChromiumView::paste() {
    SendEditingCommand("v", 'V', "paste");
}

void ChromiumView::selectAll() {
    SendEditingCommand("a", 'A', "selectAll");
}

void ChromiumView::deselectAll() {
    if (mSessionId.empty() || mGeneration != mCore.Generation()) return;
    if (const Context* context = DefaultContextOf(mTargetId))
        Send("Runtime.evaluate", {{"expression", std::string(kDeselectScript)}, {"contextId", context->id}},
             context->sessionId);
}

void ChromiumView::getContentAsText(std::wstring& text, int maxChars) {
    text.clear();
    DevToolsConnection* browser = mCore.RunningBrowser();
    const Context* context = mSessionId.empty() ? nullptr : DefaultContextOf(mTargetId);
    if (!browser || !context || mGeneration != mCore.Generation()) return;
    auto answer = browser->Call("Runtime.evaluate",
                                {{"expression", std::string(kContentTextScript)},
                                 {"contextId", context->id},
                                 {"returnByValue", true}},
                                context->sessionId, std::chrono::milliseconds(2000));
    if (!answer || answer->failed) return;
    text = Sorvan::Platform::Utf8ToUtf16(JsonString(JsonField(answer->result, "result"), "value"));
    if (maxChars >= 0 && text.size() > size_t(maxChars)) text.resize(size_t(maxChars));
}

void ChromiumView::ApplyZoom() {
    if (mSessionId.empty() || mGeneration != mCore.Generation()) return;
    if (const Context* context = DefaultContextOf(mTargetId))
        Send("Runtime.evaluate",
             {{"expression", ZoomScript(kZoomLevels[mZoomIndex])}, {"contextId", context->id}},
             context->sessionId);
}

void ChromiumView::zoomIn() {
    mZoomIndex = std::min(mZoomIndex + 1, kZoomCount - 1);
    ApplyZoom();
}

void ChromiumView::zoomOut() {
    mZoomIndex = std::max(mZoomIndex - 1, 0);
    ApplyZoom();
}

void ChromiumView::resetZoom() {
    mZoomIndex = kZoomDefault;
    ApplyZoom();
}

void ChromiumView::resize(int width, int height) {
    mWidth = std::max(width, 1);
    mHeight = std::max(height, 1);
    if (mSessionId.empty() || mGeneration != mCore.Generation()) return;
    ApplyMetrics();
    if (mScreencasting) {
        StopScreencast();
        StartScreencast();
    }
}

void ChromiumView::focus() {
    mFocused = true;
    if (!mSessionId.empty() && mGeneration == mCore.Generation())
        Send("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
}

void ChromiumView::unfocus() {
    mFocused = false;
    if (!mSessionId.empty() && mGeneration == mCore.Generation())
        Send("Emulation.setFocusEmulationEnabled", {{"enabled", false}});
}

void ChromiumView::BrowserLost() {
    if (mLoadInFlight) {
        mFailurePending = true;
        mFailureUrl = mLoadUrl;
    }
    mLoadInFlight = false;
    mSessionId.clear();
    mChildSessions.clear();
    mScreencasting = false;
    mFrameArrived = false;
    mNewestFrame.clear();
}

void ChromiumView::DeliverPendingFailure() {
    if (!mFailurePending) return;
    mFailurePending = false;
    mLoadInFlight = false;
    std::string url = mFailureUrl;
    if (BeginEvent(OriginOfUrl(url))) mListener->onBeginLoading(url, std::wstring(), 0, 0);
    if (!EndEvent()) return;
    if (BeginEvent(std::string())) mListener->onFinishLoading();
    EndEvent();
}

void ChromiumView::OnAttachedToTarget(const ProtocolMessage& message) {
    const Json& info = JsonField(message.params, "targetInfo");
    std::string session = JsonString(message.params, "sessionId");
    if (session.empty()) return;
    DevToolsConnection* browser = mCore.RunningBrowser();
    if (!browser) return;
    if (JsonString(info, "type") != "iframe") {
        // Workers and the like are not ours to watch.
        browser->Send("Runtime.runIfWaitingForDebugger", Json::object(), session);
        browser->Send("Target.detachFromTarget", {{"sessionId", session}}, message.sessionId);
        return;
    }
    mChildSessions.insert(session);
    mCore.MapSession(session, this);
    SetUpSession(session, false);
}

void ChromiumView::OnRequestPaused(const ProtocolMessage& message) {
    const Json& p = message.params;
    std::string requestId = JsonString(p, "requestId");
    const Json& request = JsonField(p, "request");
    std::string url = JsonString(request, "url");
    std::string frameId = JsonString(p, "frameId");
    const std::string& session = message.sessionId;
    DevToolsConnection* browser = mCore.RunningBrowser();
    if (!browser || requestId.empty()) return;

    bool responseStage =
        !JsonField(p, "responseStatusCode").is_null() || !JsonField(p, "responseErrorReason").is_null();
    if (responseStage) {
        int status = int(JsonInt(p, "responseStatusCode", 0));
        std::string body;
        if (status > 0 && mCore.CustomResponse(status, body)) {
            browser->Send("Fetch.fulfillRequest",
                          {{"requestId", requestId},
                           {"responseCode", status},
                           {"responseHeaders",
                            Json::array({{{"name", "Content-Type"}, {"value", "text/html; charset=utf-8"}}})},
                           {"body", Base64Encode(body)}},
                          session);
        } else {
            browser->Send("Fetch.continueRequest", {{"requestId", requestId}}, session);
        }
        return;
    }

    std::wstring frameName = FrameNameOf(frameId, session);
    bool allowed = true;
    if (BeginEvent(OriginOfUrl(url))) allowed = mListener->onAllowNavigation(url, 0);
    if (!EndEvent()) {
        browser->Send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, session);
        return;
    }
    if (!allowed) {
        browser->Send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, session);
        mDeniedRequests.insert(JsonString(p, "networkId", requestId));
        if (frameId == mTargetId) ++mSuppressMainStops;
        mPendingPosts.erase(frameId);
        return;
    }
    if (BeginEvent(OriginOfUrl(url))) mListener->onBeginNavigation(url, frameName);
    if (!EndEvent()) return;
    auto post = mPendingPosts.find(frameId);
    if (post != mPendingPosts.end() && JsonField(p, "redirectedRequestId").is_null()) {
        Json headers = Json::array();
        const Json& sent = JsonField(request, "headers");
        if (sent.is_object())
            for (auto it = sent.begin(); it != sent.end(); ++it)
                if (it.value().is_string() && it.key() != "Content-Type" && it.key() != "content-type")
                    headers.push_back({{"name", it.key()}, {"value", it.value()}});
        headers.push_back(
            {{"name", "Content-Type"}, {"value", "multipart/form-data; boundary=" + post->second.boundary}});
        browser->Send("Fetch.continueRequest",
                      {{"requestId", requestId},
                       {"method", "POST"},
                       {"postData", Base64Encode(post->second.body)},
                       {"headers", headers}},
                      session);
        mPendingPosts.erase(post);
        return;
    }
    browser->Send("Fetch.continueRequest", {{"requestId", requestId}}, session);
}

void ChromiumView::OnBindingCalled(const ProtocolMessage& message) {
    if (JsonString(message.params, "name") != mCore.BindingName()) return;
    int64_t contextId = JsonInt(message.params, "executionContextId", -1);
    auto found = mContexts.find({message.sessionId, contextId});
    if (found == mContexts.end()) return;
    Context context = found->second;
    BindingMessage binding;
    std::string why;
    if (!DecodeBindingPayload(JsonString(message.params, "payload"), binding, why)) {
        LogLine("page message dropped: " + why);
        return;
    }
    std::string origin = OriginOfContext(context);
    switch (binding.kind) {
    case BindingMessage::Kind::Call:
        if (std::find(mCallbackNames.begin(), mCallbackNames.end(), binding.name) == mCallbackNames.end()) {
            LogLine("page call " + binding.name + " is not registered; dropped");
            return;
        }
        if (BeginEvent(origin))
            mListener->onCallback(binding.name, int(binding.args.size()),
                                  binding.args.empty() ? nullptr : binding.args.data());
        EndEvent();
        return;
    case BindingMessage::Kind::Title: {
        std::wstring frameName = FrameNameOf(context.frameId, context.sessionId);
        if (BeginEvent(origin))
            mListener->onReceiveTitle(Sorvan::Platform::Utf8ToUtf16(binding.text), frameName);
        EndEvent();
        return;
    }
    case BindingMessage::Kind::Cursor: {
        int cursor = CursorIdFor(binding.text, binding.editable);
        if (cursor == mCursorId) return;
        mCursorId = cursor;
        HCURSOR handle = reinterpret_cast<HCURSOR>(intptr_t(cursor));
        if (BeginEvent(origin)) mListener->onChangeCursor(handle);
        EndEvent();
        return;
    }
    }
}

void ChromiumView::HandleEvent(const ProtocolMessage& message) {
    const std::string& method = message.method;
    const Json& p = message.params;
    if (method == "Page.screencastFrame") {
        Send("Page.screencastFrameAck", {{"sessionId", JsonInt(p, "sessionId")}}, message.sessionId);
        if (mFramesPaused) return;
        mNewestFrame = JsonString(p, "data");
        mFrameArrived = !mNewestFrame.empty();
        ++mFramesThisUpdate;
    } else if (method == "Fetch.requestPaused") {
        OnRequestPaused(message);
    } else if (method == "Runtime.bindingCalled") {
        OnBindingCalled(message);
    } else if (method == "Runtime.executionContextCreated") {
        const Json& context = JsonField(p, "context");
        const Json& aux = JsonField(context, "auxData");
        int64_t id = JsonInt(context, "id", -1);
        mContexts[{message.sessionId, id}] =
            Context{id, message.sessionId, JsonString(aux, "frameId"), JsonString(context, "origin"),
                    JsonBool(aux, "isDefault")};
    } else if (method == "Runtime.executionContextDestroyed") {
        mContexts.erase({message.sessionId, JsonInt(p, "executionContextId", -1)});
    } else if (method == "Runtime.executionContextsCleared") {
        for (auto it = mContexts.begin(); it != mContexts.end();)
            it = it->second.sessionId == message.sessionId ? mContexts.erase(it) : std::next(it);
    } else if (method == "Page.frameAttached") {
        Frame& frame = mFrames[JsonString(p, "frameId")];
        frame.parentId = JsonString(p, "parentFrameId");
        frame.sessionId = message.sessionId;
    } else if (method == "Page.frameNavigated") {
        const Json& f = JsonField(p, "frame");
        std::string id = JsonString(f, "id");
        if (id.empty()) return;
        Frame& frame = mFrames[id];
        frame.parentId = JsonString(f, "parentId");
        frame.name = JsonString(f, "name");
        frame.url = JsonString(f, "url");
        frame.securityOrigin = JsonString(f, "securityOrigin");
        if (frame.sessionId.empty() || message.sessionId != mSessionId) frame.sessionId = message.sessionId;
        if (id == mTargetId && mZoomIndex != kZoomDefault)
            Send("Runtime.evaluate", {{"expression", ZoomScript(kZoomLevels[mZoomIndex])}});
    } else if (method == "Page.frameDetached") {
        if (JsonString(p, "reason") != "swap") mFrames.erase(JsonString(p, "frameId"));
    } else if (method == "Network.requestWillBeSent") {
        if (JsonString(p, "type") == "Document")
            mRequestUrls[JsonString(p, "requestId")] = {JsonString(JsonField(p, "request"), "url"),
                                                        JsonString(p, "frameId")};
    } else if (method == "Network.responseReceived") {
        if (JsonString(p, "type") != "Document") return;
        std::string requestId = JsonString(p, "requestId");
        mRequestUrls.erase(requestId);
        if (mDeniedRequests.count(requestId)) return;
        const Json& response = JsonField(p, "response");
        std::string url = JsonString(response, "url");
        int status = int(JsonInt(response, "status", 0));
        std::wstring frameName = FrameNameOf(JsonString(p, "frameId"), message.sessionId);
        if (BeginEvent(OriginOfUrl(url))) mListener->onBeginLoading(url, frameName, status, 0);
        EndEvent();
    } else if (method == "Network.loadingFailed") {
        if (JsonString(p, "type") != "Document") return;
        std::string requestId = JsonString(p, "requestId");
        auto [url, frameId] = mRequestUrls[requestId];
        mRequestUrls.erase(requestId);
        if (mDeniedRequests.erase(requestId)) return;
        std::wstring frameName = FrameNameOf(frameId, message.sessionId);
        if (BeginEvent(OriginOfUrl(url))) mListener->onBeginLoading(url, frameName, 0, 0);
        EndEvent();
    } else if (method == "Page.frameStartedNavigating") {
        if (JsonString(p, "frameId") == mTargetId) mNavigatedSinceAttach = true;
    } else if (method == "Page.frameStartedLoading") {
        // The blank page a new target starts with is not a load of the game's.
        if (JsonString(p, "frameId") == mTargetId && mNavigatedSinceAttach) mMainLoading = true;
    } else if (method == "Page.frameStoppedLoading") {
        if (JsonString(p, "frameId") != mTargetId) return;
        if (mSuppressMainStops > 0) {
            --mSuppressMainStops;
            mMainLoading = false;
            return;
        }
        if (!mMainLoading) return;
        mMainLoading = false;
        mLoadInFlight = false;
        if (BeginEvent(OriginOfFrame(mTargetId))) mListener->onFinishLoading();
        if (!EndEvent()) return;
        mCore.CookiesMayHaveChanged();
    } else if (method == "Page.frameRequestedNavigation") {
        std::string url = JsonString(p, "url");
        if (NetworkScheme(url)) return; // the request itself is asked about
        std::string frameId = JsonString(p, "frameId");
        std::wstring frameName = FrameNameOf(frameId, message.sessionId);
        bool allowed = true;
        if (BeginEvent(OriginOfFrame(frameId))) allowed = mListener->onAllowNavigation(url, 0);
        if (!EndEvent()) return;
        if (!allowed) {
            Send("Page.stopLoading", Json::object(), message.sessionId);
            return;
        }
        if (BeginEvent(OriginOfFrame(frameId))) mListener->onBeginNavigation(url, frameName);
        EndEvent();
    } else if (method == "Target.attachedToTarget") {
        OnAttachedToTarget(message);
    } else if (method == "Target.detachedFromTarget") {
        std::string session = JsonString(p, "sessionId");
        if (mChildSessions.erase(session)) mCore.UnmapSession(session);
    } else if (method == "Inspector.targetCrashed" && message.sessionId == mSessionId) {
        LogLine("a page's renderer crashed; the view starts a new page at its next load");
        if (DevToolsConnection* browser = mCore.RunningBrowser())
            browser->Send("Target.closeTarget", {{"targetId", mTargetId}});
        for (const std::string& session : Sessions())
            mCore.UnmapSession(session);
        BrowserLost();
        DeliverPendingFailure();
    }
}

} // namespace Webkin
