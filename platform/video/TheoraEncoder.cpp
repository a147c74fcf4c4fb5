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
#include <system_error>
#include <thread>
#include <vector>

namespace Sorvan::Platform {

namespace {

constexpr int kVideoSerial = 0x51560001;
constexpr int kAudioSerial = 0x51560002;
// Sound goes to Vorbis in pieces of this many frames whatever sizes AddAudio was given, so that the
// stream does not depend on when the worker ran.
constexpr size_t kAudioPiece = 1024;

// The video is coded in runs of this many frames, each by an encoder of its own that starts it with a
// keyframe, so that runs encode at once on several threads and the file does not depend on which thread
// coded what, or when. A run is as long as the longest gap between keyframes, so runs add no keyframes.
constexpr int kRunFrames = 64;
constexpr int kGranuleShift = 6;
static_assert(kRunFrames == 1 << kGranuleShift, "a run's frames count within a granule's low bits");
// The threads that encode runs: a replay's frames come faster than one encoder codes them.
constexpr int kRunThreads = 3;
// The frames added ahead of the collector, whose runs' encoders and packets are held meanwhile.
constexpr int64_t kFramesAhead = kRunFrames * (kRunThreads + 1);

struct Page {
    std::vector<uint8_t> bytes;
    double time;
};

struct Packet {
    std::vector<uint8_t> bytes;
    ogg_packet op; // its fields; the granule position counts within the run
};

// One run of frames: queued while they wait, coded by one thread at a time, its packets waiting to be
// taken in order.
struct Run {
    int64_t first = 0; // the index of the run's first frame in the movie
    th_enc_ctx* theora = nullptr;
    std::deque<std::vector<uint8_t>> frames;
    std::deque<Packet> packets;
    bool busy = false;
};

// A Theora encoder with the settings every run shares.
th_enc_ctx* NewTheora(const th_info& info) {
    th_enc_ctx* theora = th_encode_alloc(&info);
    if (!theora) return nullptr;
    int keyframeEvery = kRunFrames;
    th_encode_ctl(theora, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframeEvery, sizeof keyframeEvery);
    SetFastestSpeedLevel(theora);
    return theora;
}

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
        th_info& ti = mInfo;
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
        ti.keyframe_granule_shift = kGranuleShift;
        // This one writes the headers and times the pages; the runs' own encoders code the frames.
        mTheora = NewTheora(ti);
        if (!mTheora) return false;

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

        try {
            for (int i = 0; i < kRunThreads; ++i)
                mRunThreads.emplace_back([this] { RunThread(); });
        } catch (const std::system_error&) {
            if (mRunThreads.empty()) return false;
        }
        return true;
    }

    ~OggTheoraEncoder() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mRunWork.notify_all();
        for (std::thread& t : mRunThreads)
            t.join();
        for (Run& run : mRuns)
            if (run.theora) th_encode_free(run.theora);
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
        mRoom.wait(lock, [&] {
            return (mQueuedFrames < kTheoraFrameQueueLimit && mFramesAdded - mFramesIn < kFramesAhead) ||
                   mFinishing || mFailed;
        });
        if (mFinishing || mFailed) return false;
        std::vector<uint8_t> frame;
        if (!mSpareFrames.empty()) {
            frame = std::move(mSpareFrames.back());
            mSpareFrames.pop_back();
        }
        // Only this thread adds frames, so the queue keeps its room while the frame is converted outside
        // the lock, which the encoding threads need to take their next frames.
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
            if (converted) {
                if (mFramesAdded % kRunFrames == 0) {
                    mRuns.emplace_back();
                    mRuns.back().first = mFramesAdded;
                }
                mRuns.back().frames.push_back(std::move(frame));
                ++mFramesAdded;
                ++mQueuedFrames;
            }
        } catch (const std::bad_alloc&) {
            converted = false;
        }
        if (!converted) mFailed = true;
        mRunWork.notify_one();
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
        mRunWork.notify_all();
        return true;
    }

    bool EncodeStep() override {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            if (mFailed || mDone) return false;
            size_t queuedFrames = (mAudio.size() - mAudioRead) / 2;
            bool piece = queuedFrames >= kAudioPiece;
            // A frame was added whose packet is still to be taken; it comes in order, from the first run.
            bool frame = mFramesIn < mFramesAdded;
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
            if (frame && !mRuns.front().packets.empty()) {
                Run& run = mRuns.front();
                Packet packet = std::move(run.packets.front());
                run.packets.pop_front();
                int64_t first = run.first;
                th_enc_ctx* finished = nullptr;
                if (++mFramesIn == first + kRunFrames) {
                    finished = run.theora;
                    mRuns.pop_front();
                }
                mRoom.notify_all();
                lock.unlock();
                if (finished) th_encode_free(finished);
                return Succeeded(PutPacket(packet, first));
            }
            if (frame) {
                mWork.wait(lock);
                continue;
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

    // An encoding thread: takes the next frame of the earliest run that has one and no other thread
    // at work on it (the collector waits on the earliest), codes it with the run's encoder and leaves
    // its packets with the run.
    void RunThread() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            if (mStopping) return;
            Run* run = nullptr;
            if (!mFailed)
                for (Run& r : mRuns)
                    if (!r.busy && !r.frames.empty()) {
                        run = &r;
                        break;
                    }
            if (!run) {
                mRunWork.wait(lock);
                continue;
            }
            run->busy = true;
            std::vector<uint8_t> planes = std::move(run->frames.front());
            run->frames.pop_front();
            --mQueuedFrames;
            mRoom.notify_all();
            // While busy the run is this thread's alone (the collector frees it only after its last
            // packet, which cannot come before this frame's), so its encoder is used unlocked.
            th_enc_ctx* theora = run->theora;
            lock.unlock();
            std::vector<Packet> packets;
            bool ok = true;
            try {
                if (!theora) theora = StartRun();
                ok = theora && EncodeFrame(theora, planes.data(), packets);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            lock.lock();
            run->theora = theora;
            run->busy = false;
            try {
                for (Packet& p : packets)
                    run->packets.push_back(std::move(p));
                mSpareFrames.push_back(std::move(planes));
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            if (!ok) {
                mFailed = true;
                mRoom.notify_all();
            }
            mWork.notify_all();
        }
    }

    // A run's encoder, its header packets read and dropped: the file has them once, from mTheora.
    th_enc_ctx* StartRun() {
        th_enc_ctx* theora = NewTheora(mInfo);
        if (!theora) return nullptr;
        th_comment tc;
        th_comment_init(&tc);
        ogg_packet op;
        int more;
        while ((more = th_encode_flushheader(theora, &tc, &op)) > 0) {
        }
        th_comment_clear(&tc);
        if (more < 0) {
            th_encode_free(theora);
            return nullptr;
        }
        return theora;
    }

    bool EncodeFrame(th_enc_ctx* theora, uint8_t* frame, std::vector<Packet>& out) {
        th_ycbcr_buffer planes;
        planes[0] = {mCodedWidth, mCodedHeight, mCodedWidth, frame};
        planes[1] = {mCodedWidth / 2, mCodedHeight / 2, mCodedWidth / 2, frame + mLumaBytes};
        planes[2] = {mCodedWidth / 2, mCodedHeight / 2, mCodedWidth / 2, frame + mLumaBytes + mChromaBytes};
        if (th_encode_ycbcr_in(theora, planes) != 0) return false;
        ogg_packet op;
        int got;
        while ((got = th_encode_packetout(theora, 0, &op)) > 0) {
            Packet p;
            p.bytes.assign(op.packet, op.packet + op.bytes);
            p.op = op;
            out.push_back(std::move(p));
        }
        // One frame in, one packet out: the collector counts frames by their packets.
        return got == 0 && out.size() == 1;
    }

    // A run's packet into the video stream, its granule position moved from the run's count to the
    // movie's: the keyframe's index (stored plus one) moves by the run's first frame, the frames since
    // it stay.
    bool PutPacket(const Packet& packet, int64_t runFirst) {
        ogg_packet op = packet.op;
        if (op.granulepos >= 0) {
            ogg_int64_t keyframe = op.granulepos >> kGranuleShift;
            ogg_int64_t since = op.granulepos & ((ogg_int64_t{1} << kGranuleShift) - 1);
            op.granulepos = (keyframe + runFirst) << kGranuleShift | since;
        }
        try {
            // The newest packet waits for the next one, so that the last can carry the end mark.
            if (mHasHeldPacket) PutHeldPacket(false);
            mHeldData = packet.bytes;
        } catch (const std::bad_alloc&) {
            return false;
        }
        mHeldPacket = op;
        mHasHeldPacket = true;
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
    std::condition_variable mRunWork;
    // The runs not yet wholly taken by the collector, in order; each frame as its three planes, Y' then
    // Cb then Cr, at the coded size.
    std::deque<Run> mRuns;
    size_t mQueuedFrames = 0; // frames waiting in the runs, not yet taken by a thread
    int64_t mFramesAdded = 0;
    std::vector<std::vector<uint8_t>> mSpareFrames;
    bool mStopping = false;
    std::vector<std::thread> mRunThreads;
    th_info mInfo{};
    std::vector<int16_t> mAudio;
    size_t mAudioRead = 0;
    int64_t mFramesIn = 0, mAudioFramesIn = 0;
    bool mFinishing = false, mDone = false, mFailed = false;

    // The collecting side's own, touched only by EncodeStep (and by Open before anything else).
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
