#pragma once
// An anim host for the fuzz targets: every image file name gives a small image, and the shared
// images of one input are freed before the next.
#include "framework/anim/AnimHost.h"
#include "framework/graphics/MemoryImage.h"
#include "fuzz/resources/FuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace SorvanFuzz {

class AnimHost : public Sorvan::AnimHost, public Sorvan::SharedImageHost {
public:
    AnimHost() { Sorvan::SetAnimHost(this); }
    int GetUpdateCount() override { return mUpdateCount; }
    bool RegisterEffectsWithCache() override { return false; }
    Sorvan::SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                          bool commitBits) override {
        return mStore.GetSharedImage(name, variant, isNew, commitBits);
    }
    Sorvan::MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant, bool) override {
        auto* image = new Sorvan::MemoryImage(nullptr);
        if (!variant.empty() && variant[0] == '!') return image;
        if (name.find("missing") != std::string::npos) {
            delete image;
            return nullptr;
        }
        std::vector<uint32_t> bits(16 * 8, 0x80FFC040u);
        image->SetBits(bits.data(), 16, 8, true);
        return image;
    }
    void Sweep() { mStore.SweepSharedImages(); }

    int mUpdateCount = 0;
    Sorvan::SharedImageStore mStore{this};
};

} // namespace SorvanFuzz
