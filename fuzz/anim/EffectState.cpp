// A saved effect state restored into a loaded effect, then run and saved again. The input either is
// the record itself or damages a genuine one: byte 0 picks the start or the full form, byte 1 the
// record (bit 7: the rest of the input is the record; else one of four states saved after 0 to 150
// updates), bytes 2 and 3 where the rest of the input is laid over it.
#include "framework/anim/PIEffect.h"
#include "fuzz/anim/FuzzAnimHost.h"
#include "tools/ppf/SampleEffects.h"

#include <memory>
#include <vector>

namespace {

struct Source {
    std::unique_ptr<Sorvan::PIEffect> effect = std::make_unique<Sorvan::PIEffect>();
    std::vector<std::vector<uint8_t>> states;
    Source() {
        std::string bytes = Sorvan::WriteIP3(Sorvan::MakeFireAndSparkle(), Sorvan::FireAndSparkleSettings());
        std::string path = SorvanFuzz::WriteInput(
            "-state.ip3", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        effect->LoadIP3(path);
        std::unique_ptr<Sorvan::PIEffect> runner(effect->Duplicate());
        int done = 0;
        for (int updates : {0, 20, 60, 150}) {
            for (; done < updates; ++done)
                runner->Update();
            Sorvan::Buffer b;
            runner->SaveState(b);
            states.emplace_back(b.GetDataPtr(), b.GetDataPtr() + b.GetDataLen());
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SorvanFuzz::AnimHost host;
    static Source source;
    if (size < 4 || !source.effect->IsLoaded()) return 0;
    std::vector<uint8_t> record;
    if (data[1] & 0x80) {
        record.assign(data + 2, data + size);
    } else {
        record = source.states[data[1] & 3];
        size_t at = (data[2] | data[3] << 8) % (record.size() + 1);
        for (size_t i = 4; i < size && at < record.size(); ++i, ++at)
            record[at] = data[i];
    }
    std::unique_ptr<Sorvan::PIEffect> effect(source.effect->Duplicate());
    Sorvan::Buffer b;
    if (!record.empty()) b.SetData(record.data(), static_cast<int>(record.size()));
    if (effect->LoadState(b, (data[0] & 1) != 0)) {
        for (int u = 0; u < 3; ++u)
            effect->Update();
        Sorvan::Buffer out;
        effect->SaveState(out);
    }
    return 0;
}
