#pragma once
// A widget host with nothing behind it, for the toolkit's tests: a clipboard of its own, the fallback
// strings, no dialogs, and the stock pictures a test puts in `stock`.
#include "framework/widget/WidgetHost.h"

#include <map>
#include <string>

namespace Sorvan::Testing {

struct StubWidgetHost : WidgetHost {
    std::string clipboard;
    std::map<StockImage, Image*> stock;

    void CopyToClipboard(const std::string& text) override { clipboard = text; }
    std::string GetClipboardText() override { return clipboard; }
    std::wstring GetString(const std::string&, const std::wstring& fallback) override { return fallback; }
    void SetCursorKind(int) override {}
    bool WindowHasFocus() override { return true; }
    bool KillDialog(int) override { return false; }
    bool LoopStep(bool*) override { return false; }
    void DeferDelete(Widget*) override {}
    DialogListener* GetDialogListener() override { return nullptr; }
    Image* GetStockImage(StockImage which) override {
        auto it = stock.find(which);
        return it == stock.end() ? nullptr : it->second;
    }
};

} // namespace Sorvan::Testing
