#pragma once

namespace Sorvan {

// The game's positions, sizes and speeds are authored for art 1200 pixels high; the art set in use
// may be 600, 768 or 1200 pixels high, and everything authored is scaled by art resolution / 1200.

// Who knows the art resolution: the application installs one (the board host is one, and installing
// the board host installs it here too). Without one the 1200 set is in use.
class ArtResHost {
public:
    virtual ~ArtResHost() = default;
    // 600, 768 or 1200.
    virtual int GetArtRes();
};

// Null uninstalls.
void SetArtResHost(ArtResHost* host);
// The art resolution as the installed host gives it.
int GetArtRes();

// value x art resolution / 1200 in integers: the product first, then the division, truncating.
constexpr int ScaleForArtRes(int value, int artRes) {
    return value * artRes / 1200;
}
// value x art resolution / 1200 in float.
constexpr float ScaleForArtResF(float value, int artRes) {
    return value * static_cast<float>(artRes) / 1200.0f;
}
// The same at the installed host's art resolution.
int ScaleForArtRes(int value);
float ScaleForArtResF(float value);

// The ratio art resolution / 1200 itself, for the callers that multiply by it; the double and the
// float ratio round differently, so each caller keeps the one it had.
double ArtResRatio();
float ArtResRatioF();

} // namespace Sorvan
