#pragma once

namespace Sorvan {

// What curves need of the running application: its update counter, which time-driven curves follow.
// The animation host extends this one and installing it installs both (SetAnimHost); without a host
// the update count is 0.
class CurveHost {
public:
    virtual ~CurveHost() = default;
    // Updates so far, 100 a second; read by time-driven curves, possibly from other threads.
    virtual int GetUpdateCount() = 0;
};

void SetCurveHost(CurveHost* host);
CurveHost* GetCurveHost();

// The host's update count, 0 without a host.
int GetCurveUpdateCount();

} // namespace Sorvan
