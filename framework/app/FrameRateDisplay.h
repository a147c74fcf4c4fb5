#pragma once
#include "framework/core/Profiler.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

class Font;
class MemoryImage;
class SorvanAppBase;

struct FrameTimeSample {
    double mFrameTime; // ms
    uint32_t mColor;   // 0xAARRGGBB
};

// The frame-rate boxes: actual and virtual frames per second with an optional frame-time graph, the mouse
// position, and a demo's remaining time. Each draws into a small image of its own that the application
// places on the screen; the figures are redrawn only when they change.
class FrameRateDisplay {
public:
    static constexpr int kBoxWidth = 74;
    static constexpr int kGraphWidth = 1000, kGraphHeight = 200;
    static constexpr size_t kMaxColumns = 1000;

    explicit FrameRateDisplay(SorvanAppBase* app);
    ~FrameRateDisplay();

    // F3: counters and sums from zero, a new measurement from now.
    void Restart();
    // The frame-rate box (and in graph mode the graph); false when nothing changed and it was not redrawn.
    bool DrawFPSDisplay(bool graph);
    void DrawMousePositionDisplay(int x, int y);
    void DrawDemoTimeDisplay();

    void StartFrameTimeColumn();
    void AddFrameTimeSample(uint32_t color);
    // The graph's colour for a mean frame time: from red (slow) to green (fast).
    static uint32_t FrameTimeColor(double meanFrameTime);

    MemoryImage* BoxImage();
    MemoryImage* GraphImage();
    MemoryImage* DemoTimeImage();
    int BoxHeight();

    std::deque<std::vector<FrameTimeSample>> mFrameTimeColumns;
    int mFrameCount = 0;
    int mActualFPS = 0;
    double mMeanFrameTime = 0;
    bool mChanged = false;
    HighResTimer& mTimer;
    uint32_t mLastDemoTimeTick = 0;
    bool mDemoTimeDrawn = false;

private:
    Font* BoxFont();
    // The image, made clear (all pixels 0) at its first use.
    static MemoryImage* ClearImageOnce(std::unique_ptr<MemoryImage>& image, int width, int height);
    void FillBox(MemoryImage* image, const std::wstring& line1, const std::wstring& line2, int x);
    void RedrawGraph();

    SorvanAppBase* mApp;
    std::unique_ptr<Font> mFont;
    std::unique_ptr<MemoryImage> mBox, mGraph, mDemoTime;
};

} // namespace Sorvan
