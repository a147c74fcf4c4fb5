// Placeholder program for `make run` until the framework sample and the game
// exist: lists which components this build contains.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(SORVAN_SOURCE_DIR);
    std::printf("Quorzarn and the Sorvan framework: components present in this tree\n");
    for (const char* top : {"platform", "framework", "game", "webkin", "novaloft", "kindlet"}) {
        fs::path dir = root / top;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file() && e.path().filename() == "CMakeLists.txt")
                std::printf("  %s\n", fs::relative(e.path().parent_path(), root).c_str());
        }
    }
    return 0;
}
