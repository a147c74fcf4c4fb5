#include "platform/audio/OggVorbisDecoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>

namespace Sorvan::Platform {

namespace {

size_t ReadCallback(void* destination, size_t size, size_t count, void* source) {
    if (!source || size == 0) return 0;
    return static_cast<ByteSource*>(source)->Read(destination, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin) {
    if (!source) return -1;
    auto* s = static_cast<ByteSource*>(source);
    int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = static_cast<int64_t>(s->Tell());
    } else if (origin == SEEK_END) {
        base = static_cast<int64_t>(s->Size());
    }
    int64_t target = base + offset;
    if (target < 0) return -1;
    return s->Seek(static_cast<uint64_t>(target)) ? 0 : -1;
}

int CloseCallback(void*) {
    return 0;
}

long TellCallback(void* source) {
    if (!source) return -1;
    return static_cast<long>(static_cast<ByteSource*>(source)->Tell());
}

} // namespace

bool DecodeOggVorbis(ByteSource& source, PcmFormat& format, std::vector<uint8_t>& pcm) {
    pcm.clear();
    OggVorbis_File file;
    ov_callbacks callbacks{&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) < 0) return false;
    bool ok = false;
    vorbis_info* info = ov_info(&file, -1);
    ogg_int64_t total = ov_pcm_total(&file, -1);
    if (info && info->channels >= 1 && info->channels <= 2 && info->rate > 0 && total >= 0) {
        format.channels = static_cast<uint16_t>(info->channels);
        format.samplesPerSec = static_cast<uint32_t>(info->rate);
        format.bitsPerSample = 16;
        uint64_t wanted = static_cast<uint64_t>(total) * format.BlockAlign();
        if (wanted <= kOggMaxDecodedBytes) {
            // Grown as data arrives, so a stream that claims more than it holds costs nothing.
            pcm.reserve(static_cast<size_t>(std::min<uint64_t>(wanted, 1u << 20)));
            char chunk[4096];
            int bitstream = 0;
            while (pcm.size() < wanted) {
                int asked = static_cast<int>(std::min<uint64_t>(sizeof chunk, wanted - pcm.size()));
                long got = ov_read(&file, chunk, asked, &bitstream);
                if (got <= 0) break;
                pcm.insert(pcm.end(), chunk, chunk + got);
            }
            ok = pcm.size() == wanted;
        }
    }
    ov_clear(&file);
    return ok;
}

} // namespace Sorvan::Platform
