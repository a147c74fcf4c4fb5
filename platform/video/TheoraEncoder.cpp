#include "platform/video/TheoraEncoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include "platform/video/VorbisCodec.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace Sorvan::Platform {

namespace {

constexpr int kVideoSerial = 0x51560001;
constexpr int kAudioSerial = 0x51560002;
// Sound goes to Vorbis in pieces of this many frames whatever sizes AddAudio was given, so that the
// stream does not depend on when the worker ran.
constexpr size_t kAudioPiece = 1024;

struct Page {
    std::vector<uint8_t> bytes;
    double time;
};

class OggTheoraEncoder final : public TheoraEncoder {
public:
    explicit OggTheoraEncoder(const TheoraEncoderSettings& s)
        : mWidth(s.width), mHeight(s.height), mFps(s.framesPerSecond), mRate(s.sampleRate),
          mCodedWidth((s.width + 15) & ~15), mCodedHeight((s.height + 15) & ~15),
          mLumaBytes(static_cast<size_t>(mCodedWidth) * mCodedHeight),
          mChromaBytes(static_cast<size_t>(mCodedWidth / 2) * (mCodedHeight / 2)) {
        mQuality = s.quality;
    }

    bool Open() {
        ogg_stream_init(&mVideoStream, kVideoSerial);
        ogg_stream_init(&mAudioStream, kAudioSerial);
        mStreamsOpen = true;
        th_info ti;
        th_info_init(&ti);
        ti.frame_width = static_cast<ogg_uint32_t>(mCodedWidth);
        ti.frame_height = static_cast<ogg_uint32_t>(mCodedHeight);
        ti.pic_width = static_cast<ogg_uint32_t>(mWidth);
        ti.pic_height = static_cast<ogg_uint32_t>(mHeight);
        ti.pic_x = 0;
        ti.pic_y = 0;
        ti.fps_numerator = static_cast<ogg_uint32_t>(mFps);
        ti.fps_denominator = 1;
        ti.aspect_numerator = 1;
        ti.aspect_denominator = 1;
        ti.colorspace = TH_CS_UNSPECIFIED;
        ti.pixel_fmt = TH_PF_420;
        ti.target_bitrate = 0;
        ti.quality = static_cast<int>(std::lround(mQuality * 63.0f));
        ti.keyframe_granule_shift = 6;
        mTheora = th_encode_alloc(&ti);
        th_info_clear(&ti);
        if (!mTheora) return false;
        int keyframeEvery = 64;
        th_encode_ctl(mTheora, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframeEvery, sizeof keyframeEvery);
        SetFastestSpeedLevel(mTheora);

        vorbis_info_init(&mVorbisInfo);
        mVorbisInfoOpen = true;
        if (vorbis_encode_init_vbr(&mVorbisInfo, 2, mRate, mQuality * 0.8f) != 0) return false;
        vorbis_comment_init(&mVorbisComment);
        mVorbisCommentOpen = true;
        if (vorbis_analysis_init(&mVorbisDsp, &mVorbisInfo) != 0) return false;
        mVorbisDspOpen = true;
        vorbis_block_init(&mVorbisDsp, &mVorbisBlock);
        mVorbisBlockOpen = true;

        // The two first header packets each alone on a page, video first; then the other headers.
        th_comment tc;
        th_comment_init(&tc);
        ogg_packet op;
        bool ok = th_encode_flushheader(mTheora, &tc, &op) > 0;
        ogg_page og;
        if (ok) {
            ogg_stream_packetin(&mVideoStream, &op);
            ok = ogg_stream_pageout(&mVideoStream, &og) == 1;
            if (ok) WritePage(og);
        }
        ogg_packet header, comment, code;
        if (ok) ok = vorbis_analysis_headerout(&mVorbisDsp, &mVorbisComment, &header, &comment, &code) == 0;
        if (ok) {
            ogg_stream_packetin(&mAudioStream, &header);
            ok = ogg_stream_pageout(&mAudioStream, &og) == 1;
            if (ok) WritePage(og);
        }
        int more;
        while (ok && (more = th_encode_flushheader(mTheora, &tc, &op)) != 0) {
            if (more < 0)
                ok = false;
            else
                ogg_stream_packetin(&mVideoStream, &op);
        }
        th_comment_clear(&tc);
        if (!ok) return false;
        ogg_stream_packetin(&mAudioStream, &comment);
        ogg_stream_packetin(&mAudioStream, &code);
        while (ogg_stream_flush(&mVideoStream, &og))
            WritePage(og);
        while (ogg_stream_flush(&mAudioStream, &og))
            WritePage(og);

        return true;
    }

    ~OggTheoraEncoder() {
        if (mTheora) th_encode_free(mTheora);
        if (mVorbisBlockOpen) vorbis_block_clear(&mVorbisBlock);
        if (mVorbisDspOpen) vorbis_dsp_clear(&mVorbisDsp);
        if (mVorbisCommentOpen) vorbis_comment_clear(&mVorbisComment);
        if (mVorbisInfoOpen) vorbis_info_clear(&mVorbisInfo);
        if (mStreamsOpen) {
            ogg_stream_clear(&mVideoStream);
            ogg_stream_clear(&mAudioStream);
        }
    }

    void Release() override { delete this; }

    bool AddVideoFrame(const uint32_t* bits) override {
        if (!bits) return false;
        std::unique_lock<std::mutex> lock(mMutex);
        mRoom.wait(lock, [&] { return mFrames.size() < kTheoraFrameQueueLimit || mFinishing || mFailed; });
        if (mFinishing || mFailed) return false;
        std::vector<uint8_t> frame;
        if (!mSpareFrames.empty()) {
            frame = std::move(mSpareFrames.back());
            mSpareFrames.pop_back();
        }
        // Only this thread adds frames, so the queue keeps its room while the frame is converted outside
        // the lock, which the worker needs to take its next frame. The conversion is made here, not on
        // the worker: the worker's encoding is the longer of the two sides.
        lock.unlock();
        bool converted = true;
        try {
            if (frame.empty()) {
                // The coded margin past the picture stays black, as the planes start.
                frame.assign(mLumaBytes + 2 * mChromaBytes, 128);
                std::fill_n(frame.begin(), mLumaBytes, 16);
            }
            ConvertToYCbCr420(bits, mWidth, mHeight, mCodedWidth, frame.data(), frame.data() + mLumaBytes,
                              frame.data() + mLumaBytes + mChromaBytes);
        } catch (const std::bad_alloc&) {
            converted = false;
        }
        lock.lock();
        try {
            if (converted) mFrames.push_back(std::move(frame));
        } catch (const std::bad_alloc&) {
            converted = false;
        }
        if (!converted) mFailed = true;
        mWork.notify_all();
        return converted;
    }

    bool Reserved() override { return false; }

    bool AddAudio(const int16_t* samples, int byteCount) override {
        if (!samples || byteCount < 0 || byteCount % 4 != 0) return false;
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFinishing || mFailed) return false;
        try {
            if (mAudioRead > 0 && mAudioRead >= mAudio.size() / 2) {
                mAudio.erase(mAudio.begin(), mAudio.begin() + static_cast<std::ptrdiff_t>(mAudioRead));
                mAudioRead = 0;
            }
            mAudio.insert(mAudio.end(), samples, samples + byteCount / 2);
        } catch (const std::bad_alloc&) {
            mFailed = true;
        }
        mWork.notify_all();
        return !mFailed;
    }

    bool Finish() override {
        std::lock_guard<std::mutex> lock(mMutex);
        mFinishing = true;
        mWork.notify_all();
        mRoom.notify_all();
        return true;
    }

    bool EncodeStep() override {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            if (mFailed || mDone) return false;
            size_t queuedFrames = (mAudio.size() - mAudioRead) / 2;
            bool piece = queuedFrames >= kAudioPiece;
            bool frame = !mFrames.empty();
            // Sound first while it lies before the next frame's time.
            bool soundDue =
                static_cast<int64_t>(mAudioFramesIn) * mFps <= static_cast<int64_t>(mFramesIn) * mRate;
            if (piece && (!frame || soundDue)) {
                std::vector<int16_t> pcm(mAudio.begin() + static_cast<std::ptrdiff_t>(mAudioRead),
                                         mAudio.begin() +
                                             static_cast<std::ptrdiff_t>(mAudioRead + kAudioPiece * 2));
                mAudioRead += kAudioPiece * 2;
                mAudioFramesIn += kAudioPiece;
                lock.unlock();
                return Succeeded(EncodeAudio(pcm.data(), kAudioPiece, false));
            }
            if (frame) {
                std::vector<uint8_t> planes = std::move(mFrames.front());
                mFrames.pop_front();
                ++mFramesIn;
                mRoom.notify_all();
                lock.unlock();
                bool ok = EncodeFrame(planes.data());
                lock.lock();
                mSpareFrames.push_back(std::move(planes));
                lock.unlock();
                return Succeeded(ok);
            }
            if (mFinishing) {
                std::vector<int16_t> pcm(mAudio.begin() + static_cast<std::ptrdiff_t>(mAudioRead),
                                         mAudio.end());
                mAudioRead = mAudio.size();
                lock.unlock();
                bool ok = EncodeAudio(pcm.data(), pcm.size() / 2, true) && EndVideo();
                if (ok) MergePages(true);
                lock.lock();
                if (!ok) mFailed = true;
                mDone = true;
                return false;
            }
            mWork.wait(lock);
        }
    }

    bool GetOutput(const uint8_t** data, size_t* size) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mDone || mFailed) return false;
        if (data) *data = mOutput.data();
        if (size) *size = mOutput.size();
        return true;
    }

private:
    bool Succeeded(bool ok) {
        if (ok) return true;
        std::lock_guard<std::mutex> lock(mMutex);
        mFailed = true;
        mRoom.notify_all();
        return false;
    }

    bool EncodeFrame(uint8_t* frame) {
        th_ycbcr_buffer planes;
        planes[0] = {mCodedWidth, mCodedHeight, mCodedWidth, frame};
        planes[1] = {mCodedWidth / 2, mCodedHeight / 2, mCodedWidth / 2, frame + mLumaBytes};
        planes[2] = {mCodedWidth / 2, mCodedHeight / 2, mCodedWidth / 2, frame + mLumaBytes + mChromaBytes};
        if (th_encode_ycbcr_in(mTheora, planes) != 0) return false;
        ogg_packet op;
        int got;
        while ((got = th_encode_packetout(mTheora, 0, &op)) > 0) {
            // The newest packet waits for the next one, so that the last can carry the end mark.
            if (mHasHeldPacket) PutHeldPacket(false);
            mHeldData.assign(op.packet, op.packet + op.bytes);
            mHeldPacket = op;
            mHasHeldPacket = true;
        }
        if (got < 0) return false;
        return PullPages(mVideoStream, mVideoPages, mVideoTime, true, false);
    }

    void PutHeldPacket(bool last) {
        mHeldPacket.packet = mHeldData.data();
        mHeldPacket.e_o_s = last ? 1 : 0;
        ogg_stream_packetin(&mVideoStream, &mHeldPacket);
        mHasHeldPacket = false;
    }

    bool EndVideo() {
        if (mHasHeldPacket) PutHeldPacket(true);
        return PullPages(mVideoStream, mVideoPages, mVideoTime, true, true);
    }

    bool EncodeAudio(const int16_t* pcm, size_t frames, bool last) {
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&mVorbisDsp, static_cast<int>(frames));
            if (!buffer) return false;
            for (size_t i = 0; i < frames; ++i) {
                buffer[0][i] = pcm[2 * i] / 32768.0f;
                buffer[1][i] = pcm[2 * i + 1] / 32768.0f;
            }
            if (vorbis_analysis_wrote(&mVorbisDsp, static_cast<int>(frames)) != 0) return false;
        }
        if (last && vorbis_analysis_wrote(&mVorbisDsp, 0) != 0) return false;
        while (vorbis_analysis_blockout(&mVorbisDsp, &mVorbisBlock) == 1) {
            if (vorbis_analysis(&mVorbisBlock, nullptr) != 0) return false;
            if (vorbis_bitrate_addblock(&mVorbisBlock) != 0) return false;
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&mVorbisDsp, &op) == 1)
                ogg_stream_packetin(&mAudioStream, &op);
        }
        return PullPages(mAudioStream, mAudioPages, mAudioTime, false, last);
    }

    bool PullPages(ogg_stream_state& stream, std::deque<Page>& pages, double& time, bool video, bool flush) {
        ogg_page og;
        try {
            while (flush ? ogg_stream_flush(&stream, &og) : ogg_stream_pageout(&stream, &og)) {
                ogg_int64_t granule = ogg_page_granulepos(&og);
                if (granule >= 0)
                    time =
                        video ? th_granule_time(mTheora, granule) : vorbis_granule_time(&mVorbisDsp, granule);
                Page page{std::vector<uint8_t>(), time};
                page.bytes.reserve(static_cast<size_t>(og.header_len + og.body_len));
                page.bytes.insert(page.bytes.end(), og.header, og.header + og.header_len);
                page.bytes.insert(page.bytes.end(), og.body, og.body + og.body_len);
                pages.push_back(std::move(page));
            }
            if (flush) (video ? mVideoEnded : mAudioEnded) = true;
            MergePages(false);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Writes the earlier of the two streams' next pages (video on a tie) while both have one, or
    // while the other stream has ended: the order depends on the pages alone.
    void MergePages(bool final) {
        for (;;) {
            bool v = !mVideoPages.empty(), a = !mAudioPages.empty();
            if (v && a) {
                bool videoFirst = mVideoPages.front().time <= mAudioPages.front().time;
                TakePage(videoFirst ? mVideoPages : mAudioPages);
            } else if (v && (mAudioEnded || final)) {
                TakePage(mVideoPages);
            } else if (a && (mVideoEnded || final)) {
                TakePage(mAudioPages);
            } else {
                return;
            }
        }
    }

    void TakePage(std::deque<Page>& pages) {
        const std::vector<uint8_t>& bytes = pages.front().bytes;
        mOutput.insert(mOutput.end(), bytes.begin(), bytes.end());
        pages.pop_front();
    }

    void WritePage(const ogg_page& og) {
        mOutput.insert(mOutput.end(), og.header, og.header + og.header_len);
        mOutput.insert(mOutput.end(), og.body, og.body + og.body_len);
    }

    const int mWidth, mHeight, mFps, mRate, mCodedWidth, mCodedHeight;
    const size_t mLumaBytes, mChromaBytes;
    float mQuality;

    // Shared with the adding thread, under mMutex.
    std::mutex mMutex;
    std::condition_variable mWork, mRoom;
    // Each frame as its three planes, Y' then Cb then Cr, at the coded size.
    std::deque<std::vector<uint8_t>> mFrames;
    std::vector<std::vector<uint8_t>> mSpareFrames;
    std::vector<int16_t> mAudio;
    size_t mAudioRead = 0;
    int64_t mFramesIn = 0, mAudioFramesIn = 0;
    bool mFinishing = false, mDone = false, mFailed = false;

    // The encoding side's own, touched only by EncodeStep (and by Open before anything else).
    th_enc_ctx* mTheora = nullptr;
    vorbis_info mVorbisInfo;
    vorbis_comment mVorbisComment;
    vorbis_dsp_state mVorbisDsp;
    vorbis_block mVorbisBlock;
    bool mVorbisInfoOpen = false, mVorbisCommentOpen = false, mVorbisDspOpen = false,
         mVorbisBlockOpen = false;
    ogg_stream_state mVideoStream, mAudioStream;
    bool mStreamsOpen = false;
    ogg_packet mHeldPacket{};
    std::vector<uint8_t> mHeldData;
    bool mHasHeldPacket = false;
    std::deque<Page> mVideoPages, mAudioPages;
    double mVideoTime = 0, mAudioTime = 0;
    bool mVideoEnded = false, mAudioEnded = false;
    std::vector<uint8_t> mOutput;
};

} // namespace

void SetFastestSpeedLevel(th_enc_ctx* encoder) {
    int level = 0;
    if (th_encode_ctl(encoder, TH_ENCCTL_GET_SPLEVEL_MAX, &level, sizeof level) == 0)
        th_encode_ctl(encoder, TH_ENCCTL_SET_SPLEVEL, &level, sizeof level);
}

namespace {

inline uint8_t Luma(uint32_t c) {
    int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// Cb and Cr of a 2 x 2 block from its channel sums, which are 4x the mean: the shift takes 2 more bits.
inline void Chroma(int r, int g, int b, uint8_t* cb, uint8_t* cr) {
    *cb = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
    *cr = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
}

#if defined(__SSE2__)
// The red, green and blue of eight pixels as 16-bit lanes.
inline void Channels8(const uint32_t* px, __m128i& r, __m128i& g, __m128i& b) {
    const __m128i low = _mm_set1_epi32(0xFF);
    __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 4));
    b = _mm_packs_epi32(_mm_and_si128(p0, low), _mm_and_si128(p1, low));
    g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), low), _mm_and_si128(_mm_srli_epi32(p1, 8), low));
    r = _mm_packs_epi32(_mm_srli_epi32(_mm_slli_epi32(p0, 8), 24), _mm_srli_epi32(_mm_slli_epi32(p1, 8), 24));
}

// Y' of eight pixels as 16-bit lanes: every sum stays below 2^16, so 16-bit products serve.
inline __m128i Luma8(__m128i r, __m128i g, __m128i b) {
    __m128i sum = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)), _mm_mullo_epi16(g, _mm_set1_epi16(129))),
        _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(25)), _mm_set1_epi16(128)));
    return _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(16));
}

// One chroma plane's four values from the blocks' sums (16-bit lanes, four blocks in the low half):
// first x r + second x g + third x b + 512, shifted as the single-block form does.
inline __m128i Chroma4(__m128i r, __m128i g, __m128i b, int16_t kr, int16_t kg, int16_t kb) {
    __m128i rg =
        _mm_madd_epi16(_mm_unpacklo_epi16(r, g), _mm_unpacklo_epi16(_mm_set1_epi16(kr), _mm_set1_epi16(kg)));
    __m128i b1 = _mm_madd_epi16(_mm_unpacklo_epi16(b, _mm_set1_epi16(1)),
                                _mm_unpacklo_epi16(_mm_set1_epi16(kb), _mm_set1_epi16(512)));
    return _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(rg, b1), 10), _mm_set1_epi32(128));
}
#endif

} // namespace

// The picture lies at 0, 0 of the coded frame; the rest keeps what the planes held. Eight pixels at a time
// where the vector unit allows, with the same integer results as one at a time.
void ConvertToYCbCr420(const uint32_t* px, int width, int height, int codedWidth, uint8_t* luma, uint8_t* cb,
                       uint8_t* cr) {
    const int cw = codedWidth / 2;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = px + static_cast<size_t>(y) * width;
        uint8_t* out = luma + static_cast<size_t>(y) * codedWidth;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= width; x += 16) {
            __m128i r, g, b;
            Channels8(row + x, r, g, b);
            __m128i first = Luma8(r, g, b);
            Channels8(row + x + 8, r, g, b);
            __m128i second = Luma8(r, g, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
        }
#endif
        for (; x < width; ++x)
            out[x] = Luma(row[x]);
    }
    for (int y = 0; y < (height + 1) / 2; ++y) {
        const uint32_t* row0 = px + static_cast<size_t>(2 * y) * width;
        const uint32_t* row1 = 2 * y + 1 < height ? row0 + width : row0;
        uint8_t* cbRow = cb + static_cast<size_t>(y) * cw;
        uint8_t* crRow = cr + static_cast<size_t>(y) * cw;
        int x = 0;
#if defined(__SSE2__)
        // Four blocks (eight columns) at a time while both columns of each lie inside the picture.
        const __m128i ones = _mm_set1_epi16(1);
        for (; 2 * x + 8 <= width; x += 4) {
            __m128i r0, g0, b0, r1, g1, b1;
            Channels8(row0 + 2 * x, r0, g0, b0);
            Channels8(row1 + 2 * x, r1, g1, b1);
            // Each block's sum: the two rows added, then each pair of columns.
            auto blocks = [&](__m128i top, __m128i bottom) {
                __m128i sums = _mm_madd_epi16(_mm_add_epi16(top, bottom), ones);
                return _mm_packs_epi32(sums, sums);
            };
            __m128i r = blocks(r0, r1), g = blocks(g0, g1), b = blocks(b0, b1);
            __m128i cbs = Chroma4(r, g, b, -38, -74, 112), crs = Chroma4(r, g, b, 112, -94, -18);
            __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(cbs, crs), _mm_setzero_si128());
            uint32_t four[2];
            _mm_storel_epi64(reinterpret_cast<__m128i*>(four), bytes);
            std::memcpy(cbRow + x, &four[0], 4);
            std::memcpy(crRow + x, &four[1], 4);
        }
#endif
        for (; x < (width + 1) / 2; ++x) {
            int x1 = 2 * x + 1 < width ? 2 * x + 1 : 2 * x;
            uint32_t c[4] = {row0[2 * x], row0[x1], row1[2 * x], row1[x1]};
            int r = 0, g = 0, b = 0;
            for (uint32_t v : c) {
                r += v >> 16 & 0xFF;
                g += v >> 8 & 0xFF;
                b += v & 0xFF;
            }
            Chroma(r, g, b, cbRow + x, crRow + x);
        }
    }
}

extern "C" TheoraEncoder* TE_CreateTheoraEncoder(const void* settingsRecord, size_t bytes) {
    TheoraEncoderSettings settings;
    if (!ReadTheoraEncoderSettings(settingsRecord, bytes, settings)) return nullptr;
    auto* encoder = new (std::nothrow) OggTheoraEncoder(settings);
    if (!encoder) return nullptr;
    bool opened = false;
    try {
        opened = encoder->Open();
    } catch (const std::bad_alloc&) {
    }
    if (!opened) {
        encoder->Release();
        return nullptr;
    }
    return encoder;
}

} // namespace Sorvan::Platform
