#pragma once
// A widget manager's whole frame drawn into the display's screen image and into a plain 800 x 600
// memory image, turn about (bench/Interleave.h): the frame benchmarks of the game's screens. The memory
// image is opaque and marked so, as the display marks its screen image, so both sides take the paths of an
// opaque destination.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"

#include <algorithm>
#include <memory>

namespace BenchDisplay {

inline void InterleaveWidgetFrames(benchmark::State& state, Sorvan::DDInterface& display,
                                   Sorvan::WidgetManager& manager) {
    auto memory = std::make_unique<Sorvan::MemoryImage>();
    memory->Create(800, 600);
    std::fill_n(memory->GetBits(), 800 * 600, 0xFF000000u);
    memory->BitsChanged();
    memory->SetTransparencyFlags(false, false);
    Sorvan::DDImage* screen = display.GetScreenImage();
    LockedScreen lock(screen);
    auto frame = [&](Sorvan::Image* dest) {
        Sorvan::Graphics g(dest);
        manager.DrawAllTo(&g);
    };
    // Once each untimed: images made on first use are not counted.
    frame(screen);
    frame(memory.get());
    BenchInterleave::Interleave(
        state, {{"display32", [&] { frame(screen); }}, {"memory", [&] { frame(memory.get()); }}});
}

} // namespace BenchDisplay
