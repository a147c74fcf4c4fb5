#pragma once
// Reads an Ogg file of one Theora and one Vorbis stream back with libtheora and libvorbis: the
// streams' parameters, the frame count and duration, the decoded sound and chosen decoded frames.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sorvan::Testing {

struct DecodedMovie {
    bool ok = false;
    std::string error;
    int theoraStreams = 0, vorbisStreams = 0;
    int frameWidth = 0, frameHeight = 0, pictureWidth = 0, pictureHeight = 0, pictureX = 0, pictureY = 0;
    int fpsNumerator = 0, fpsDenominator = 0;
    int frames = 0;
    std::vector<int> keyframes; // indexes of the frames coded as keyframes
    // Video pages whose granule position does not name the last frame that ends on them.
    int granuleMismatches = 0;
    int64_t lastVideoGranule = -1;
    double videoSeconds = 0; // the end of the last frame, from the last granule position
    bool videoEnded = false, audioEnded = false;
    int audioRate = 0, audioChannels = 0;
    int64_t audioSamples = 0; // frames
    std::vector<int16_t> pcm; // interleaved
    // Frames asked for (index -> 0xAARRGGBB pixels of the picture, converted with BT.601).
    std::map<int, std::vector<uint32_t>> pictures;
};

// keepFrames: the frame indexes whose pictures are kept; -1 stands for the last frame.
DecodedMovie DecodeOggMovie(const uint8_t* data, size_t size, const std::vector<int>& keepFrames = {});

// The RMS of the stereo samples [first, last) of the decoded sound.
double SoundLevel(const DecodedMovie& movie, int64_t first, int64_t last);

} // namespace Sorvan::Testing
