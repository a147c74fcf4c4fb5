#pragma once
#include "webkin/CWebViewListenerProxy.h"
#include "webkin/WebEngine.h"

namespace Webkin {

// One browser view for the game: owns the engine's view and the proxy of the
// game's listener (none while no listener is set).
class CWebView final : public IWebView {
public:
    explicit CWebView(Engine::WebView* view) : mView(view) {}

    void Release() override;
    void SetListener(IWebViewListener* listener) override;
    IWebViewListener* GetListener() override;
    void LoadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                 const std::string& engineArg4, const std::string& postData,
                 const std::string& boundary) override;
    void LoadHTML(const std::string& html, const std::wstring& frameName) override;
    void LoadFile(const std::string& file, const std::wstring& frameName) override;
    void GoToHistoryOffset(int offset) override;
    void ExecuteJavascript(const std::string& script, const std::wstring& frameName) override;
    void SetProperty(const std::string& name, const JSArg& value) override;
    void SetCallback(const std::string& name) override;
    bool IsDirty() override;
    void Render(uint8_t* destination, int rowSpan, int depth, WebRect* extraRect, BackgroundInfo* background,
                WebRect* opaqueRect) override;
    void SetTransparent(bool transparent) override;
    void SetRenderMode(int mode) override;
    void InjectMouseMove(int x, int y) override;
    void InjectMouseDown(int button) override;
    void InjectMouseUp(int button) override;
    void InjectMouseWheel(int notches) override;
    void InjectKeyboardEvent(HWND window, unsigned message, uint64_t wParam, int64_t lParam) override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void SelectAll() override;
    void DeselectAll() override;
    void GetContentAsText(wchar_t* buffer, int maxChars) override;
    void ZoomIn() override;
    void ZoomOut() override;
    void ResetZoom() override;
    void Resize(int width, int height) override;
    void Focus() override;
    void Unfocus() override;
    std::string GetEventOrigin() override;
    bool ExecuteJavascriptInOrigin(const std::string& script, const std::wstring& frameName,
                                   const std::string& origin) override;

private:
    ~CWebView() = default;

    Engine::WebView* mView;
    CWebViewListenerProxy* mProxy = nullptr;
};

} // namespace Webkin
