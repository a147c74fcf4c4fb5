// A curve definition text of outside bytes: parsed, then read along its range, stepped and driven by
// the update counter.
#include "framework/curves/CurveTables.h"
#include "framework/curves/CurvedVal.h"
#include "fuzz/anim/FuzzAnimHost.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SorvanFuzz::AnimHost host;
    // Each distinct text stays cached: free them once they pile up (no curve outlives an input).
    if (Sorvan::CurveTableCount() > 1024) Sorvan::ReleaseCurveTablesAfter(0);
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int mode = 0; mode < 3; ++mode) {
        Sorvan::CurvedVal c;
        c.mMode = mode;
        host.mUpdateCount = 7;
        c.SetDefinition(text);
        for (double x = -0.5; x <= 1.5; x += 0.125)
            c.ValueAt(x);
        for (int i = 0; i < 8; ++i) {
            c.Step();
            c.GetValue();
            c.IsFinished();
        }
        host.mUpdateCount += 250;
        c.GetValue();
        c.StepCount();
    }
    return 0;
}
