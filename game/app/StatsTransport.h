#pragma once
#include <string>

namespace Sorvan {

// The channel that carries statistics calls to the online service, one call text at a time.
class StatsTransport {
public:
    enum State { Pending, Delivered, Failed, Gone };

    virtual ~StatsTransport() = default;
    // A handle for the call now on its way; -1 when it could not be started.
    virtual int Start(const std::string& call) = 0;
    virtual State GetState(int handle) = 0;
    // Forgets the call; the handle is not used again.
    virtual void Drop(int handle) = 0;
};

// Used until the game has a channel to the service: every call it takes is at once gone, so the calls
// stay queued and are saved for a later run.
class NoStatsTransport : public StatsTransport {
public:
    int Start(const std::string&) override { return 0; }
    State GetState(int) override { return Gone; }
    void Drop(int) override {}
};

} // namespace Sorvan
