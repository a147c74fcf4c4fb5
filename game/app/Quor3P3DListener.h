#pragma once
#include "framework/display/D3DObject.h"
#include "framework/graphics/SharedImage.h"

#include <string>

namespace Sorvan {

class MemoryImage;

// Answers the temple scene's texture requests from the game's art: the front pillars are an image the
// main menu draws into, every other texture comes from the art set or the unscaled textures.
class Quor3P3DListener : public D3DObjectListener {
public:
    void LoadMeshTexture(SharedImageRef& out, D3DObject* object, const std::string& group,
                         const std::string& mesh, const std::string& key,
                         const std::string& fileName) override;
    // The image for a texture file name of the scene; empty when the game has none.
    SharedImageRef GetTexture(const std::string& fileName);

    SharedImageRef mFrontPillars;
};

} // namespace Sorvan
