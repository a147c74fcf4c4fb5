#include "game/app/Quor3P3DListener.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/Quor3App.h"

namespace Sorvan {

namespace {

// Image flag words of the render device: minimum subdivision, A8R8G8B8, render target, no shade override.
constexpr uint32_t kTextureFlags = 0x08;
constexpr uint32_t kFrontPillarFlags = 0x01 | 0x08 | 0x10 | 0x100;

} // namespace

void Quor3P3DListener::LoadMeshTexture(SharedImageRef& out, D3DObject*, const std::string&,
                                       const std::string&, const std::string&, const std::string& fileName) {
    out = GetTexture(fileName);
}

SharedImageRef Quor3P3DListener::GetTexture(const std::string& fileName) {
    SharedImageRef ref;
    if (!gSorvanAppBase) return ref;
    if (fileName == "frontpillars.png") {
        bool isNew = false;
        ref = gSorvanAppBase->GetSharedImage("", "!frontpillars", &isNew, true);
        if (MemoryImage* image = ref.GetMemoryImage()) {
            int w = ScaleForArtRes(2048), h = ScaleForArtRes(960);
            if (image->mWidth != w || image->mHeight != h) image->Create(w, h);
            image->Clear();
            image->mFlags = kFrontPillarFlags;
        }
        mFrontPillars = ref;
        return ref;
    }
    std::string base = fileName;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    ref = gSorvanAppBase->GetSharedImage("images/" + std::to_string(GetArtRes()) + "/tex/" + base, "",
                                         nullptr, true);
    if (!ref.GetMemoryImage())
        ref = gSorvanAppBase->GetSharedImage("images/NonResize/tex/" + base, "", nullptr, true);
    if (MemoryImage* image = ref.GetMemoryImage()) {
        if (fileName.find("nebula1") == std::string::npos) image->mFlags = kTextureFlags;
        image->mPurgeBits = false;
    }
    return ref;
}

} // namespace Sorvan
