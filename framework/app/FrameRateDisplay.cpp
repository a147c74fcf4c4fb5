#include "framework/app/FrameRateDisplay.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Sorvan {

namespace {

void ClearImage(MemoryImage* image) {
    uint32_t* bits = image->GetBits();
    std::fill(bits, bits + image->PixelCount(), 0u);
}

std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace

FrameRateDisplay::FrameRateDisplay(SorvanAppBase* app) : mTimer(FrameRateTimer()), mApp(app) {}

FrameRateDisplay::~FrameRateDisplay() = default;

Font* FrameRateDisplay::BoxFont() {
    if (!mFont) mFont = std::make_unique<SysFont>(mApp, "Tahoma", 8, SysFont::kAnsiCharset);
    return mFont.get();
}

int FrameRateDisplay::BoxHeight() {
    return 2 * BoxFont()->GetHeight() + 2;
}

MemoryImage* FrameRateDisplay::ClearImageOnce(std::unique_ptr<MemoryImage>& image, int width, int height) {
    if (!image) {
        image = std::make_unique<MemoryImage>();
        image->Create(width, height);
        ClearImage(image.get());
    }
    return image.get();
}

MemoryImage* FrameRateDisplay::BoxImage() {
    return ClearImageOnce(mBox, kBoxWidth, BoxHeight());
}

MemoryImage* FrameRateDisplay::GraphImage() {
    return ClearImageOnce(mGraph, kGraphWidth, kGraphHeight);
}

MemoryImage* FrameRateDisplay::DemoTimeImage() {
    return ClearImageOnce(mDemoTime, kBoxWidth, BoxHeight());
}

void FrameRateDisplay::Restart() {
    SorvanAppBase& a = *mApp;
    a.mUpdateTimeSum = a.mDrawTimeSum = 0;
    a.mUpdateSamples = a.mDrawSamples = 0;
    a.mVirtualFPS = 0;
    mFrameCount = 0;
    mTimer.Start();
    mChanged = true;
}

void FrameRateDisplay::FillBox(MemoryImage* image, const std::wstring& line1, const std::wstring& line2,
                               int x) {
    ClearImage(image);
    Graphics g(image);
    Font* font = BoxFont();
    g.SetFont(font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString(line1, x, 1 + font->GetAscent());
    if (!line2.empty()) g.DrawString(line2, x, 1 + font->GetHeight() + font->GetAscent());
    image->BitsChanged();
}

uint32_t FrameRateDisplay::FrameTimeColor(double meanFrameTime) {
    int ms = static_cast<int>(std::min(meanFrameTime, 99.0));
    return HSLToRGB(255, 100 - ms, 128);
}

void FrameRateDisplay::StartFrameTimeColumn() {
    if (mFrameTimeColumns.size() >= kMaxColumns) mFrameTimeColumns.pop_front();
    mFrameTimeColumns.emplace_back();
}

void FrameRateDisplay::AddFrameTimeSample(uint32_t color) {
    if (mFrameTimeColumns.empty()) StartFrameTimeColumn();
    mFrameTimeColumns.back().push_back(FrameTimeSample{mMeanFrameTime, color});
}

void FrameRateDisplay::RedrawGraph() {
    MemoryImage* graph = GraphImage();
    uint32_t* bits = graph->GetBits();
    std::fill(bits, bits + graph->PixelCount(), 0u);
    int x = 0;
    for (const std::vector<FrameTimeSample>& column : mFrameTimeColumns) {
        int s = 0; // the earlier samples' whole milliseconds
        for (const FrameTimeSample& sample : column) {
            int bottom = kGraphHeight - 2 * s;
            int top = static_cast<int>(kGraphHeight - 2 * (s + sample.mFrameTime));
            for (int y = std::max(top, 0); y < std::min(bottom, kGraphHeight); ++y)
                bits[y * kGraphWidth + x] = sample.mColor;
            s += static_cast<int>(sample.mFrameTime);
        }
        ++x;
    }
    graph->BitsChanged();
}

bool FrameRateDisplay::DrawFPSDisplay(bool graph) {
    SorvanAppBase& a = *mApp;
    ++mFrameCount;
    if (a.mUpdateSamples > 74 && a.mDrawSamples < 5) {
        a.mUpdateTimeSum = a.mDrawTimeSum = 0;
        a.mUpdateSamples = a.mDrawSamples = 0;
    }
    bool stepping = a.mStepMode != 0;
    if ((a.mUpdateSamples >= 50 && a.mDrawSamples >= 5) ||
        (stepping && a.mUpdateSamples >= 1 && a.mDrawSamples >= 1)) {
        double perFrame = a.mUpdateTimeSum / a.mUpdateSamples + a.mDrawTimeSum / a.mDrawSamples;
        a.mVirtualFPS = static_cast<float>(std::min(1000.0 / perFrame, 999.9));
        a.mUpdateTimeSum = a.mDrawTimeSum = 0;
        a.mUpdateSamples = a.mDrawSamples = 0;
        mChanged = true;
    }
    double elapsed = mTimer.GetDuration();
    if (elapsed >= (graph ? 100.0 : 1000.0)) {
        mActualFPS = static_cast<int>(std::lround(mFrameCount * 1000.0 / elapsed));
        mMeanFrameTime = elapsed / mFrameCount;
        mFrameCount = 0;
        mTimer.Start();
    } else if (!mChanged && !graph) {
        return false;
    }
    mChanged = false;
    if (graph) {
        StartFrameTimeColumn();
        AddFrameTimeSample(FrameTimeColor(mMeanFrameTime));
        RedrawGraph();
    }
    char line1[32], line2[32];
    std::snprintf(line1, sizeof line1, "ActFPS: %d", mActualFPS);
    if (a.mVirtualFPS == 0)
        std::snprintf(line2, sizeof line2, "VirtFPS: -");
    else
        std::snprintf(line2, sizeof line2, "VirtFPS: %.1f", static_cast<double>(a.mVirtualFPS));
    FillBox(BoxImage(), Widen(line1), Widen(line2), 3);
    return true;
}

void FrameRateDisplay::DrawMousePositionDisplay(int x, int y) {
    char line[32];
    std::snprintf(line, sizeof line, "%d,%d", x, y);
    FillBox(BoxImage(), Widen(line), std::wstring(), 2);
}

void FrameRateDisplay::DrawDemoTimeDisplay() {
    SorvanAppBase& a = *mApp;
    uint32_t now = GetTickCount();
    uint32_t period = static_cast<uint32_t>(1000.0 / a.mUpdateMultiplier);
    if (mDemoTimeDrawn && now - mLastDemoTimeTick < period) return;
    mDemoTimeDrawn = true;
    mLastDemoTimeTick = now;
    int64_t remaining = static_cast<int64_t>(a.mDemoLastUpdateNum - a.mUpdateCount) * a.mFrameTime;
    if (remaining < 0) remaining = 0;
    int64_t seconds = remaining / 1000;
    char line[32];
    std::snprintf(line, sizeof line, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    FillBox(DemoTimeImage(), Widen(line), std::wstring(), 2);
}

} // namespace Sorvan
