#pragma once
#include "tools/resfixture/StandaloneResourceHost.h"

namespace Sorvan::Testing {

// The resource manager's host for tests: no application, decodes counted.
using FakeResourceHost = StandaloneResourceHost;

} // namespace Sorvan::Testing
