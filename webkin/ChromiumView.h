#pragma once
// One page target of the browser behind one game view: its frames and
// script contexts as the browser reports them, its loads, the newest
// screencast frame, and the input state.

#include "webkin/DevToolsConnection.h"
#include "webkin/DevToolsProtocol.h"
#include "webkin/FrameDecoder.h"
#include "webkin/KeyEvents.h"
#include "webkin/WebEngine.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Webkin {

class ChromiumCore;

class ChromiumView final : public Engine::WebView {
public:
    ChromiumView(ChromiumCore& core, uint64_t id, int width, int height, bool transparent);
    ~ChromiumView();

    void loadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                 const std::string& engineArg4, const std::string& postData,
                 const std::string& boundary) override;
    void loadHTML(const std::string& html, const std::wstring& frameName) override;
    void loadFile(const std::string& file, const std::wstring& frameName) override;
    void goToHistoryOffset(int offset) override;
    void executeJavascript(const std::string& script, const std::wstring& frameName) override;
    bool executeJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                   const std::string& origin) override;
    std::string getEventOrigin() override { return mEventOrigin; }
    void setProperty(const std::string& name, const Engine::JSValue& value) override;
    void setCallback(const std::string& name) override;
    bool isDirty() override;
    void render(uint8_t* destination, int rowSpan, int depth, WebRect* extraRect, BackgroundInfo* background,
                WebRect* opaqueRect) override;
    void setTransparent(bool transparent) override;
    void setRenderMode(int mode) override;
    void injectMouseMove(int x, int y) override;
    void injectMouseDown(Engine::MouseButton button) override;
    void injectMouseUp(Engine::MouseButton button) override;
    void injectMouseWheel(int notches) override;
    void injectKeyboardEvent(HWND window, unsigned message, uint32_t wParam, int32_t lParam) override;
    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void deselectAll() override;
    void getContentAsText(std::wstring& text, int maxChars) override;
    void zoomIn() override;
    void zoomOut() override;
    void resetZoom() override;
    void resize(int width, int height) override;
    void focus() override;
    void unfocus() override;
    void setListener(Engine::WebViewListener* listener) override { mListener = listener; }
    void destroy() override;

    // From the core.
    void HandleEvent(const ProtocolMessage& message);
    void BrowserLost();
    void DeliverPendingFailure();
    void PauseFrames(bool paused);
    // The end of one update's events: frames that came together had waited unread, and the browser may
    // have dropped what was painted after them; the page as it is now is asked for.
    void EndUpdate();
    bool Destroyed() const { return mDestroyed; }
    uint64_t Id() const { return mId; }
    const std::string& TargetId() const { return mTargetId; }
    // The page's protocol session (benchmarks drive the browser beside the view).
    const std::string& SessionId() const { return mSessionId; }
    std::vector<std::string> Sessions() const;

private:
    struct Frame {
        std::string parentId;
        std::string name;
        std::string url;
        std::string securityOrigin;
        std::string sessionId;
    };
    struct Context {
        int64_t id = 0;
        std::string sessionId;
        std::string frameId;
        std::string origin;
        bool isDefault = false;
    };
    struct PendingPost {
        std::string body;
        std::string boundary;
    };

    bool EnsureTarget();
    void SetUpSession(const std::string& sessionId, bool main);
    void AddBootstrap(const std::string& sessionId);
    void Send(const std::string& method, const Json& params, const std::string& sessionId = std::string());
    void StartScreencast();
    void StopScreencast();
    void ApplyMetrics();
    void ApplyBackground();
    void ApplyZoom();

    std::string FrameIdByName(const std::wstring& frameName) const;
    std::wstring FrameNameOf(const std::string& frameId, const std::string& sessionId);
    const Context* DefaultContextOf(const std::string& frameId) const;
    std::string OriginOfContext(const Context& context) const;
    std::string OriginOfFrame(const std::string& frameId) const;
    bool Evaluate(const std::string& script, const std::wstring& frameName,
                  const std::string* requiredOrigin);
    void SendMouse(const char* type, int clickCount);
    void SendEditingCommand(const char* key, uint32_t virtualKey, const char* command);

    void OnRequestPaused(const ProtocolMessage& message);
    void OnBindingCalled(const ProtocolMessage& message);
    void OnAttachedToTarget(const ProtocolMessage& message);

    // Each returns false when the listener destroyed this view meanwhile.
    bool BeginEvent(const std::string& origin);
    bool EndEvent();

    ChromiumCore& mCore;
    uint64_t mId;
    Engine::WebViewListener* mListener = nullptr;
    bool mDestroyed = false;
    int mWidth;
    int mHeight;
    bool mTransparent;
    bool mFocused = true;

    uint64_t mGeneration = 0;
    std::string mTargetId;
    std::string mSessionId;
    std::set<std::string> mChildSessions;
    std::map<std::string, Frame> mFrames;
    std::map<std::pair<std::string, int64_t>, Context> mContexts;
    std::map<std::string, std::pair<std::string, std::string>>
        mRequestUrls; // url and frame of document requests, by network id
    std::set<std::string> mDeniedRequests;
    int mSuppressMainStops = 0;
    bool mMainLoading = false;
    bool mNavigatedSinceAttach = false;
    std::map<std::string, PendingPost> mPendingPosts; // by frame id

    bool mLoadInFlight = false;
    std::string mLoadUrl;
    bool mFailurePending = false;
    std::string mFailureUrl;

    std::vector<std::string> mCallbackNames;
    std::map<std::string, std::string> mScriptIds; // the bootstrap's identifier, by session

    bool mScreencastWanted = false;
    bool mScreencasting = false;
    bool mFramesPaused = false;
    std::string mNewestFrame; // base64 PNG not yet decoded
    bool mFrameArrived = false;
    int mFramesThisUpdate = 0;
    bool mEverRendered = false;
    DecodedFrame mDecoded;

    int mMouseX = 0;
    int mMouseY = 0;
    int mButtonsHeld = 0;
    Engine::MouseButton mLastPressButton = Engine::MouseButton::Left;
    std::chrono::steady_clock::time_point mLastPressTime;
    int mLastPressX = 0;
    int mLastPressY = 0;
    int mClickCount = 0;
    KeyboardTranslator mKeyboard;

    int mZoomIndex;
    int mCursorId = 0;
    std::string mEventOrigin;
};

} // namespace Webkin
