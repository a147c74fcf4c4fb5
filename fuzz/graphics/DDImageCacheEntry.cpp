// A resource-cache entry of outside bytes read as a display image, then used as the drawing code would.
#include "framework/graphics/DDImage.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size); // exactly the input's length, so overreads are caught
    std::unique_ptr<Sorvan::DDImage> image(Sorvan::DDImage::ReadFromCacheEntry(copy.data(), copy.size()));
    if (!image) return 0;
    for (const Sorvan::TriRepList* list : {&image->mNormalTriRep, &image->mAdditiveTriRep}) {
        if (const Sorvan::TriRep* rep = Sorvan::MemoryImage::PickTriRep(*list, 1.0f)) {
            std::vector<Sorvan::TriRep::Tri> triangles;
            for (int cel = 0; cel < image->GetCelCount() && cel < 64; ++cel)
                Sorvan::MemoryImage::FindCelTriRep(image.get(), *rep, triangles, image->GetCelRect(cel));
        }
    }
    image->GetBits();
    image->CommitBits();
    image->GetRLAlphaData();
    return 0;
}
