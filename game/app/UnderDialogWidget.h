#pragma once
#include "framework/widget/Widget.h"

#include <array>

namespace Sorvan {

class DDImage;
class Image;
class RenderEffect;

// The dim behind the newest open dialog. The application keeps it just behind that dialog and drives
// its strength, the under-dialog fade. On a 3-D device with 4-4-4-4 textures and both of its effects it
// draws a grey, slowly drifting blur of a quarter-size copy of the screen; otherwise black at alpha
// 160 x fade over the screen.
class UnderDialogWidget : public Widget {
public:
    UnderDialogWidget();
    ~UnderDialogWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    // The two work images on the application's display, render targets of a quarter of the art.
    void MakeImages();

    // The grey pass's "Params" at a fade and update count.
    static std::array<float, 4> GrayParams(float fade, int updateCount);
    // The "Params" of blur pass 0, 1 or 2 at an update count.
    static std::array<float, 4> BlurParams(int pass, int updateCount);
    // The work images' size at an art resolution.
    static Point WorkImageSize(int artRes);

    DDImage* mImageA = nullptr;
    DDImage* mImageB = nullptr;

private:
    void DrawDim(Graphics* g, float fade, const Rect& screen);
    void DrawBlur(Graphics* g, float fade, const Rect& screen, Image* screenImage, RenderEffect* gray,
                  RenderEffect* blur);
};

} // namespace Sorvan
