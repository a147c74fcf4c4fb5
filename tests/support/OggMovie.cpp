#include "tests/support/OggMovie.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include "platform/video/VorbisCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Sorvan::Testing {

namespace {

uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

std::vector<uint32_t> ToPixels(const th_ycbcr_buffer planes, const DecodedMovie& m) {
    std::vector<uint32_t> out(static_cast<size_t>(m.pictureWidth) * m.pictureHeight);
    for (int y = 0; y < m.pictureHeight; ++y)
        for (int x = 0; x < m.pictureWidth; ++x) {
            int px = x + m.pictureX, py = y + m.pictureY;
            int Y = planes[0].data[py * planes[0].stride + px] - 16;
            int cb = planes[1].data[(py / 2) * planes[1].stride + px / 2] - 128;
            int cr = planes[2].data[(py / 2) * planes[2].stride + px / 2] - 128;
            int r = (298 * Y + 409 * cr + 128) >> 8;
            int g = (298 * Y - 100 * cb - 208 * cr + 128) >> 8;
            int b = (298 * Y + 516 * cb + 128) >> 8;
            out[static_cast<size_t>(y) * m.pictureWidth + x] =
                0xFF000000u | Clamp8(r) << 16 | Clamp8(g) << 8 | Clamp8(b);
        }
    return out;
}

struct TheoraState {
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    int headers = 0;
    TheoraState() {
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~TheoraState() {
        if (decoder) th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
};

struct VorbisState {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool synthesis = false;
    int headers = 0;
    VorbisState() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisState() {
        if (synthesis) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

} // namespace

DecodedMovie DecodeOggMovie(const uint8_t* data, size_t size, const std::vector<int>& keepFrames) {
    DecodedMovie m;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
    std::memcpy(buffer, data, size);
    ogg_sync_wrote(&sync, static_cast<long>(size));

    std::map<int, std::unique_ptr<ogg_stream_state>> streams;
    std::map<int, char> kinds; // 't' theora, 'v' vorbis, '?' other
    TheoraState theora;
    VorbisState vorbis;
    std::vector<std::pair<int, std::vector<uint32_t>>> kept;
    bool keepLast = std::find(keepFrames.begin(), keepFrames.end(), -1) != keepFrames.end();
    std::vector<uint32_t> last;

    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        int serial = ogg_page_serialno(&page);
        if (!streams.count(serial)) {
            if (!ogg_page_bos(&page)) {
                m.error = "a page of an unknown stream";
                break;
            }
            streams[serial] = std::make_unique<ogg_stream_state>();
            ogg_stream_init(streams[serial].get(), serial);
        }
        ogg_stream_state* os = streams[serial].get();
        ogg_stream_pagein(os, &page);
        ogg_packet op;
        while (ogg_stream_packetout(os, &op) == 1) {
            char& kind = kinds[serial];
            if (kind == 0) {
                if (th_decode_headerin(&theora.info, &theora.comment, &theora.setup, &op) > 0) {
                    kind = 't';
                    ++m.theoraStreams;
                    theora.headers = 1;
                } else if (vorbis_synthesis_headerin(&vorbis.info, &vorbis.comment, &op) == 0) {
                    kind = 'v';
                    ++m.vorbisStreams;
                    vorbis.headers = 1;
                } else {
                    kind = '?';
                }
                continue;
            }
            if (kind == 't') {
                if (theora.headers < 3) {
                    int r = th_decode_headerin(&theora.info, &theora.comment, &theora.setup, &op);
                    if (r < 0) m.error = "bad Theora header";
                    if (r > 0) ++theora.headers;
                    if (r == 0 || theora.headers == 3) {
                        theora.headers = 3;
                        theora.decoder = th_decode_alloc(&theora.info, theora.setup);
                        m.frameWidth = static_cast<int>(theora.info.frame_width);
                        m.frameHeight = static_cast<int>(theora.info.frame_height);
                        m.pictureWidth = static_cast<int>(theora.info.pic_width);
                        m.pictureHeight = static_cast<int>(theora.info.pic_height);
                        m.pictureX = static_cast<int>(theora.info.pic_x);
                        m.pictureY = static_cast<int>(theora.info.pic_y);
                        m.fpsNumerator = static_cast<int>(theora.info.fps_numerator);
                        m.fpsDenominator = static_cast<int>(theora.info.fps_denominator);
                    }
                    if (r > 0) continue;
                }
                if (!theora.decoder) continue;
                ogg_int64_t granule = -1;
                int r = th_decode_packetin(theora.decoder, &op, &granule);
                if (r != 0 && r != TH_DUPFRAME) {
                    m.error = "a Theora packet does not decode";
                    continue;
                }
                if (op.e_o_s) m.videoEnded = true;
                if (th_packet_iskeyframe(&op) == 1) m.keyframes.push_back(m.frames);
                int index = m.frames++;
                bool keep = std::find(keepFrames.begin(), keepFrames.end(), index) != keepFrames.end();
                if (keep || keepLast) {
                    th_ycbcr_buffer planes;
                    th_decode_ycbcr_out(theora.decoder, planes);
                    std::vector<uint32_t> pixels = ToPixels(planes, m);
                    if (keep) m.pictures[index] = pixels;
                    if (keepLast) last = std::move(pixels);
                }
            } else if (kind == 'v') {
                if (vorbis.headers < 3) {
                    if (vorbis_synthesis_headerin(&vorbis.info, &vorbis.comment, &op) != 0) {
                        m.error = "bad Vorbis header";
                        continue;
                    }
                    if (++vorbis.headers == 3) {
                        vorbis_synthesis_init(&vorbis.dsp, &vorbis.info);
                        vorbis_block_init(&vorbis.dsp, &vorbis.block);
                        vorbis.synthesis = true;
                        m.audioRate = static_cast<int>(vorbis.info.rate);
                        m.audioChannels = vorbis.info.channels;
                    }
                    continue;
                }
                if (op.e_o_s) m.audioEnded = true;
                if (vorbis_synthesis(&vorbis.block, &op) == 0)
                    vorbis_synthesis_blockin(&vorbis.dsp, &vorbis.block);
                float** pcm;
                int n;
                while ((n = vorbis_synthesis_pcmout(&vorbis.dsp, &pcm)) > 0) {
                    for (int i = 0; i < n; ++i)
                        for (int c = 0; c < m.audioChannels; ++c) {
                            int v = static_cast<int>(std::lround(pcm[c][i] * 32767.0f));
                            m.pcm.push_back(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
                        }
                    m.audioSamples += n;
                    vorbis_synthesis_read(&vorbis.dsp, n);
                }
            }
        }
        if (kinds[serial] == 't' && ogg_page_granulepos(&page) >= 0) {
            m.lastVideoGranule = ogg_page_granulepos(&page);
            if (theora.decoder && m.frames > 0 &&
                th_granule_frame(theora.decoder, m.lastVideoGranule) != m.frames - 1)
                ++m.granuleMismatches;
        }
    }
    if (theora.decoder && m.lastVideoGranule >= 0)
        m.videoSeconds = th_granule_time(theora.decoder, m.lastVideoGranule);
    if (keepLast && !last.empty()) m.pictures[-1] = std::move(last);
    for (auto& [serial, os] : streams)
        ogg_stream_clear(os.get());
    ogg_sync_clear(&sync);
    m.ok = m.error.empty() && m.theoraStreams == 1 && m.vorbisStreams == 1;
    if (m.error.empty() && !m.ok) m.error = "not one Theora and one Vorbis stream";
    return m;
}

double SoundLevel(const DecodedMovie& movie, int64_t first, int64_t last) {
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, movie.audioSamples);
    if (last <= first || movie.audioChannels <= 0) return 0;
    double sum = 0;
    for (int64_t i = first * movie.audioChannels; i < last * movie.audioChannels; ++i)
        sum += static_cast<double>(movie.pcm[static_cast<size_t>(i)]) * movie.pcm[static_cast<size_t>(i)];
    return std::sqrt(sum / static_cast<double>((last - first) * movie.audioChannels));
}

} // namespace Sorvan::Testing
