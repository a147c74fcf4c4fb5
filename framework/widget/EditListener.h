#pragma once
#include <string>

namespace Sorvan {

class EditListener {
public:
    virtual ~EditListener() = default;
    virtual void EditText(int id, const std::wstring& text) { (void)id, (void)text; }
    virtual bool AllowKey(int id, int keyCode) { return (void)id, (void)keyCode, true; }
    virtual bool AllowChar(int id, wchar_t ch) { return (void)id, (void)ch, true; }
    virtual bool AllowText(int id, const std::wstring& text) { return (void)id, (void)text, true; }
};

} // namespace Sorvan
