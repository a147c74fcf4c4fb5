// An effect file of outside bytes, in the form its first byte picks: loaded, then, when it holds a start
// state, restored by its first update and drawn.
#include "framework/anim/PIEffect.h"
#include "framework/graphics/Graphics.h"
#include "fuzz/anim/FuzzAnimHost.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SorvanFuzz::AnimHost host;
    if (size < 1) return 0;
    std::string path = SorvanFuzz::WriteInput((data[0] & 1) ? ".ppf" : ".ip3", data + 1, size - 1);
    {
        Sorvan::PIEffect effect;
        effect.LoadIP3(path);
        if (effect.IsLoaded() && effect.mStartState.GetDataLen() > 0) {
            effect.Update();
            Sorvan::MemoryImage dest(nullptr);
            dest.Create(64, 48);
            Sorvan::Graphics g(&dest);
            effect.Draw(&g);
        }
    }
    std::remove(path.c_str());
    host.Sweep();
    return 0;
}
