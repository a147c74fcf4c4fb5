#pragma once
// A display with a scripted application and a real Direct3D device of one kind over the recording fake.
#include "framework/display/D3D8Interface.h"
#include "framework/display/D3D9Interface.h"
#include "framework/display/DDInterface.h"
#include "tests/support/FakeD3D.h"
#include "tests/support/StubDisplayHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

using Strings = std::vector<std::string>;

// An application with a configuration script whose answers a test sets.
class ScriptedHost : public StubDisplayHost {
public:
    bool HasConfigScript() override { return script; }
    void SetIntegerProperty(const std::string& n, int v) override { Set(n, std::to_string(v)); }
    void SetDoubleProperty(const std::string& n, double v) override { Set(n, std::to_string(v)); }
    void SetStringProperty(const std::string& n, const std::wstring& v) override {
        Set(n, "\"" + std::string(v.begin(), v.end()) + "\"");
    }
    void SetBooleanProperty(const std::string& n, bool v) override { Set(n, v ? "true" : "false"); }
    bool CallScriptBool(const std::string& name, bool* value) override {
        auto it = answers.find(name);
        if (it == answers.end()) return false;
        *value = it->second;
        return true;
    }
    int GetDesktopBitsPerPixel() override { return desktopBits; }
    // Render effects: the script's string properties.
    bool GetStringProperty(const std::string& n, std::wstring* v) override {
        auto it = stringProperties.find(n);
        if (it == stringProperties.end()) return false;
        *v = it->second;
        return true;
    }
    std::map<std::string, std::wstring> stringProperties;
    void Set(const std::string& n, const std::string& v) { properties.push_back(n + "=" + v); }

    bool script = true;
    std::map<std::string, bool> answers;
    Strings properties;
    int desktopBits = 32;
};

template <class Device> struct DeviceFixture {
    CallLog log;
    FakeD3D fake{log};
    ScriptedHost host;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<Device> device;
    int code = -1;
    bool recommended = false;

    DeviceFixture() {
        ResetD3DProcessValues();
        fake.InstallModules();
        display = std::make_unique<DDInterface>(&host);
        display->mWidth = 800;
        display->mHeight = 600;
        display->mDesktopWidth = 1024;
        display->mDesktopHeight = 768;
        device = std::make_unique<Device>();
    }
    ~DeviceFixture() {
        device.reset();
        display.reset();
        ResetD3DProcessValues();
    }
    bool Init(bool testOnly = false) { return device->Init(display.get(), &code, testOnly, &recommended); }
    std::string CreateLine() {
        auto lines = log.With("CreateDevice");
        return lines.empty() ? std::string() : lines.back();
    }
};

using Device9 = DeviceFixture<D3D9Interface>;
using Device8 = DeviceFixture<D3D8Interface>;

} // namespace Sorvan::Test
