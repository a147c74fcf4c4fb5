#pragma once
// Animation files for the player's tests: images written as PNG files into a scratch folder, .qan files
// built with tools/qan, and a host with a fake frame time that records fatal-error boxes.
#include "framework/anim/AnimHost.h"
#include "framework/anim/QivAnim.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/ScratchFolder.h"
#include "tools/qan/QanWriter.h"

#include <functional>
#include <string>

namespace QanTest {

using namespace Sorvan;

inline Matrix3 Affine(float a, float b, float c, float d, float tx, float ty) {
    Matrix3 m;
    m.m[0][0] = a, m.m[0][1] = b, m.m[0][2] = tx;
    m.m[1][0] = c, m.m[1][1] = d, m.m[1][2] = ty;
    return m;
}

inline Matrix3 At(float x, float y) {
    return Affine(1, 0, 0, 1, x, y);
}

inline QanAddition AddImage(int num, int image) {
    QanAddition a;
    a.objectNum = num;
    a.resNum = image;
    return a;
}

inline QanAddition AddSprite(int num, int sprite, float timeScale = 1.0f, int preload = 0) {
    QanAddition a;
    a.objectNum = num;
    a.resNum = sprite;
    a.isSprite = true;
    a.timeScale = timeScale;
    a.preloadFrames = preload;
    return a;
}

inline QanMove MoveTo(int num, const Matrix3& m) {
    QanMove move;
    move.objectNum = num;
    move.transform = m;
    return move;
}

// A sprite of n frames, each empty.
inline QanSprite Timeline(const std::string& name, float rate, int frames) {
    QanSprite s;
    s.name = name;
    s.frameRate = rate;
    s.frames.resize(static_cast<size_t>(frames));
    return s;
}

// A scratch folder for one test's files, a host with a 10 ms frame time, and the process-wide
// generator seeded alike for every test.
class Files {
public:
    Files() { SeedRand(1234); }

    std::string Path(const std::string& name) const { return mDir / name; }

    void Png(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel) const {
        ImageLib::Image out;
        out.Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.mBits[y * w + x] = pixel(x, y);
        ImageLib::WritePNGImage(Path(name), &out);
    }
    void SolidPng(const std::string& name, int w, int h, uint32_t argb) const {
        Png(name, w, h, [argb](int, int) { return argb; });
    }
    std::string Qan(const std::string& name, const QanFile& file) const {
        mDir.WriteFile(name, WriteQan(file));
        return Path(name);
    }
    std::string Text(const std::string& name, const std::string& text) const {
        mDir.WriteFile(name, text);
        return Path(name);
    }

    Testing::ScratchFolder mDir;
    SimpleAnimHost mHost;
};

// A file of the current version whose main sprite holds one image object per frame given.
inline QanFile OneImageFile(const std::string& imageName, float rate, int frames) {
    QanFile f;
    f.images.push_back({imageName, -1, -1, Matrix3()});
    f.mainSprite = Timeline("main", rate, frames);
    f.mainSprite.frames[0].additions.push_back(AddImage(0, 0));
    return f;
}

} // namespace QanTest
