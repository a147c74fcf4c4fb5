// An animation file of outside bytes: loaded, played and stepped through a few updates.
#include "framework/anim/QivAnim.h"
#include "fuzz/anim/FuzzAnimHost.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SorvanFuzz::AnimHost host;
    std::string path = SorvanFuzz::WriteInput(".qan", data, size);
    {
        Sorvan::QivAnim anim;
        if (anim.LoadQan(path) && anim.PlayFromFrame(0)) {
            for (int i = 0; i < 4; ++i) {
                ++host.mUpdateCount;
                anim.Update();
            }
            anim.PlayLabel("main");
            Sorvan::Buffer state;
            anim.SaveState(state);
            anim.LoadState(state);
        }
    }
    std::remove(path.c_str());
    host.Sweep();
    return 0;
}
