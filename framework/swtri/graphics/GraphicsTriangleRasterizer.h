#pragma once

namespace Sorvan {

// Fills the rasteriser's variant table and makes it the triangle rasteriser of
// memory images. Called once during the application's initialisation, before
// anything is drawn in software.
void InstallTriangleRasterizer();

} // namespace Sorvan
