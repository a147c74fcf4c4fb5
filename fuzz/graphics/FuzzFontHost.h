#pragma once
// A font host whose images come from memory: every name gives a small glyph strip.
#include "framework/graphics/FontHost.h"
#include "framework/graphics/MemoryImage.h"

#include <vector>

namespace SorvanFuzz {

class FontHost : public Sorvan::FontHost, public Sorvan::SharedImageHost {
public:
    Sorvan::MemoryImage* LoadSharedImage(const std::string& name, const std::string&, bool) override {
        if (name.find("missing") != std::string::npos) return nullptr;
        auto* image = new Sorvan::MemoryImage(nullptr);
        std::vector<uint32_t> bits(32 * 8);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = (i % 3) ? 0xFFFFFFFFu : 0x80FF8000u;
        image->SetBits(bits.data(), 32, 8, true);
        return image;
    }
    Sorvan::SharedImageStore mStore{this};
    FontHost() { mWriteFontCache = false; }
    Sorvan::SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                          bool commitBits) override {
        return mStore.GetSharedImage(name, variant, isNew, commitBits);
    }
    void ShowFatalErrorW(const std::wstring&) override {}
};

} // namespace SorvanFuzz
