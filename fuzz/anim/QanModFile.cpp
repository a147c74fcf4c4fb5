// A modification script of outside text over a small fixed animation file.
#include "framework/anim/QivAnim.h"
#include "fuzz/anim/FuzzAnimHost.h"
#include "tools/qan/QanWriter.h"

#include <cstdio>

namespace {

// Two images, a sprite and a main sprite with commands for the script to rename and change.
std::string FixedAnimation() {
    Sorvan::QanFile f;
    f.images = {{"glow.png", -1, -1, Sorvan::Matrix3()},
                {"(add) spark.png [2,2]", -1, -1, Sorvan::Matrix3()}};
    Sorvan::QanSprite child;
    child.name = "child";
    child.frames.resize(2);
    child.frames[0].additions.push_back({0, 1, false, false, 0, std::nullopt, 1.0f});
    child.frames[1].commands = {{"playsample", "ding"}};
    f.sprites.push_back(child);
    f.mainSprite.name = "main";
    f.mainSprite.frames.resize(3);
    f.mainSprite.frames[0].additions.push_back({0, 0, false, false, 0, std::string("glow"), 1.0f});
    f.mainSprite.frames[0].additions.push_back({1, 0, true, false, 2, std::nullopt, 1.0f});
    f.mainSprite.frames[0].label = "start";
    f.mainSprite.frames[1].commands = {{"delay", "1,3"}, {"playsample", "whoosh,volume=0.5"}};
    f.mainSprite.frames[2].stop = true;
    return Sorvan::WriteQan(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SorvanFuzz::AnimHost host;
    static std::string qan = [] {
        std::string bytes = FixedAnimation();
        return SorvanFuzz::WriteInput("-fixed.qan", reinterpret_cast<const uint8_t*>(bytes.data()),
                                      bytes.size());
    }();
    std::string text = "SetQanFile \"" + qan.substr(qan.rfind('/') + 1) + "\"\n";
    text.append(reinterpret_cast<const char*>(data), size);
    std::string path =
        SorvanFuzz::WriteInput(".txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    {
        Sorvan::QivAnim anim;
        if (anim.LoadByName(path)) {
            anim.PlayFromFrame(0);
            anim.Update();
        }
    }
    std::remove(path.c_str());
    host.Sweep();
    return 0;
}
