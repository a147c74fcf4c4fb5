#include "tests/support/ModuleFixtures.h"

#include "tools/modwriter/ModuleWriter.h"

#include <xmp.h>

namespace Sorvan::Test {

std::vector<uint8_t> FourChannelModule(bool withChannel2) {
    Tools::ModuleDescription m;
    Tools::ModSample square;
    square.length = 64;
    square.period = 32;
    Tools::ModSample saw = square;
    saw.wave = "saw";
    m.samples = {square, saw};
    for (int p = 0; p < 2; ++p) {
        int i = m.AddPattern();
        for (int r = 0; r < 64; r += 4)
            for (int c = 0; c < 4; ++c) {
                if (c == 2 && !withChannel2) continue;
                Tools::ModCell& cell = m.Cell(i, r, c);
                cell.note = Tools::NoteFromName(c % 2 ? "C-2" : "G-2") + p;
                cell.instrument = 1 + c % 2;
                cell.volume = 40;
            }
    }
    m.order = {0, 1};
    return Tools::WriteModule(m);
}

std::vector<int16_t> ReferenceModuleRender(const std::vector<uint8_t>& file, size_t frames,
                                           int silenceFromTick, const std::vector<int>& silenced) {
    xmp_context c = xmp_create_context();
    std::vector<int16_t> out;
    if (xmp_load_module_from_memory(c, file.data(), static_cast<long>(file.size())) != 0) {
        xmp_free_context(c);
        return out;
    }
    xmp_start_player(c, 44100, 0);
    xmp_frame_info fi;
    for (int tick = 0; out.size() < frames * 2; ++tick) {
        if (tick == silenceFromTick)
            for (int ch : silenced)
                xmp_channel_vol(c, ch, 0);
        xmp_play_frame(c);
        xmp_get_frame_info(c, &fi);
        auto* p = static_cast<int16_t*>(fi.buffer);
        out.insert(out.end(), p, p + fi.buffer_size / 2);
    }
    out.resize(frames * 2);
    xmp_end_player(c);
    xmp_release_module(c);
    xmp_free_context(c);
    return out;
}

} // namespace Sorvan::Test
