#pragma once

namespace Sorvan {

// The environment's say over the 3-D device for one run, read once when the application is made.
// SORVAN_3D "on" starts a device as if "Is3D" were stored true, "off" never starts one; neither is
// stored. SORVAN_SOFTWARE_3D "1" lets the compatibility script accept software renderers, for
// machines without a GPU.
struct ThreeDSwitches {
    bool mForceOn = false;
    bool mForceOff = false;
    bool mAllowSoftware = false;

    bool Forced() const { return mForceOn || mForceOff; }
    static ThreeDSwitches FromEnvironment();
};

} // namespace Sorvan
