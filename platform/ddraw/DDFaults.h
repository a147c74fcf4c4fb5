#pragma once
#include "platform/ddraw/DDrawTypes.h"

#include <string>

namespace Sorvan {

// Test hook: makes a named display call ("CreateSurface", "Blt", "SetDisplayMode" ...) fail with a
// chosen result. `skip` calls of that name pass first; the fault then fires once.
namespace DDFaults {
void Set(const std::string& call, HRESULT result, int skip = 0);
void Clear();
// The injected result for this call, or DD_OK.
HRESULT Check(const char* call);
} // namespace DDFaults

} // namespace Sorvan
