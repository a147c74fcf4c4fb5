#pragma once
#include "framework/anim/CurvedVal.h"
#include "framework/graphics/SharedImage.h"
#include "framework/widget/Widget.h"

#include <string>

namespace Sorvan {

class MemoryImage;

// The backdrop behind the menu and the board: the still picture of a scene, found from the path of
// its animation (or a picture path) at the current art resolution. The animated form plays only
// on a 3-D display.
class Background : public Widget {
public:
    explicit Background(const std::string& path) : mPath(path) {}

    void Update() override;
    void Draw(Graphics* g) override;

    // The backdrop as one still picture; null until it has one.
    virtual MemoryImage* GetFlatImage();
    virtual void SetOldMultiplier(int multiplier) { mOldMultiplier = multiplier; }
    // Finds the picture: the resource whose path is the scene's, else the file at the art resolution.
    void LoadPicture();
    // The picture's path at the current art resolution ("images\1200\x\y.qan" → "images\<res>\x\y").
    static std::string PicturePath(const std::string& path, int artRes);

    std::string mPath;
    int mOldMultiplier = 0;
    CurvedVal mFadeCurve; // the fade at the end of a game
    SharedImageRef mPicture;
    bool mPictureLoaded = false;
    bool mKeepPicture = false;
};

} // namespace Sorvan
