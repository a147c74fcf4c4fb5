#include "tests/support/XvfbRun.h"

#include <cstdlib>
#include <fstream>

namespace Sorvan::Test {

std::string ReadText(const std::filesystem::path& path) {
    // In large reads: some files read are cores of hundreds of megabytes, which a byte-wise read takes
    // seconds over in a sanitized build.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    return bytes;
}

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

XvfbRunFolder::XvfbRunFolder() {
    MakeFolder("run");
    std::filesystem::permissions(*this / "run", std::filesystem::perms::owner_all);
}

int RunUnderXvfb(const std::string& script, const std::filesystem::path& log, int seconds,
                 const std::string& screen) {
    // -noreset: by default the server resets when its last client leaves, and a client that connects
    // during the reset is refused ("unable to open display"); scripts that run one program after another
    // would meet that under load.
    std::string command =
        "timeout " + std::to_string(seconds) + " xvfb-run -a -s '-noreset -screen 0 " + screen + "' sh -c \"";
    for (char c : script) {
        if (c == '"' || c == '$' || c == '\\') command += '\\';
        command += c;
    }
    command += "\" > '" + log.string() + "' 2>&1";
    return std::system(command.c_str());
}

} // namespace Sorvan::Test
