// The application's answers to a 3-D device while it starts: the script's questions, the desktop's depth
// and the record of failed device calls.
#include "framework/app/SorvanAppBase.h"

#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"

namespace Sorvan {

namespace {

class AppD3DErrorHost final : public D3DErrorHost {
public:
    explicit AppD3DErrorHost(SorvanAppBase* app) : mApp(app) {}
    void WriteRuntimeError(const std::string& text) override { mApp->WriteRuntimeError(text); }

private:
    SorvanAppBase* mApp;
};

} // namespace

bool SorvanAppBase::CallScriptBool(const std::string& name, bool* value) {
    return mCfgMachine && mCfgMachine->CallBoolFunction(name.c_str(), value);
}

void SorvanAppBase::CallScriptFunction(const std::string& name) {
    if (mCfgMachine) mCfgMachine->CallFunction(name.c_str());
}

int SorvanAppBase::GetDesktopBitsPerPixel() {
    return mDDInterface ? mDDInterface->mDesktopBits : 0;
}

void SorvanAppBase::WriteRuntimeError(const std::string& text) {
    // Straight to the store: a diagnostic of this machine, not part of what a demo replays.
    WriteLiveSetting("Test3D\\RuntimeError", text);
}

void SorvanAppBase::InstallD3DErrorHost() {
    if (!mD3DErrorHost) mD3DErrorHost = new AppD3DErrorHost(this);
    SetD3DErrorHost(mD3DErrorHost);
}

void SorvanAppBase::RemoveD3DErrorHost() {
    if (!mD3DErrorHost) return;
    // Another application may have installed itself since; only our own host is taken away.
    D3DErrorHost* current = SetD3DErrorHost(nullptr);
    if (current != mD3DErrorHost) SetD3DErrorHost(current);
    delete mD3DErrorHost;
    mD3DErrorHost = nullptr;
}

} // namespace Sorvan
