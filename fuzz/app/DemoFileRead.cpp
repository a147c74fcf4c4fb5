// A demo file of outside bytes (up to 1 MB) read from disk by the application, as -play does: the
// reader must refuse it with a message or leave a stream that walks without reading past its end.
#include "framework/app/SorvanAppBase.h"
#include "fuzz/app/DemoStreamWalk.h"
#include "fuzz/resources/FuzzFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sorvan::SorvanAppBase* app = new Sorvan::SorvanAppBase();
    app->mDemoFileName = SorvanFuzz::WriteInput(".dmo", data, size);
    std::string error;
    if (!app->ReadDemoFile(error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const Sorvan::Buffer& b = app->mDemoBuffer;
    SorvanFuzz::WalkDemoStream(std::vector<uint8_t>(b.GetDataPtr(), b.GetDataPtr() + b.GetDataLen()));
    return 0;
}
