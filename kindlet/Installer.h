#pragma once
// Starting the installer named on the command line: an absolute path to a
// regular file, started with an argument vector (never through a shell), and,
// when KINDLET_INSTALLER_SHA256 is set, only if its SHA-256 matches.

#include "kindlet/Kindlet.h"

#include <string>

namespace Kindlet {

class SpawnInstallerRunner : public InstallerRunner {
public:
    // expectedSha256: lower- or upper-case hex, or empty for no check.
    explicit SpawnInstallerRunner(std::string expectedSha256);
    // False, quietly, for an installer that must not or cannot run.
    bool RunAndWait(const std::wstring& path) override;

private:
    std::string mExpectedSha256;
};

std::string Sha256HexOfFile(const std::string& path); // empty when unreadable

} // namespace Kindlet
