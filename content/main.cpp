// sorvan-content [--art 600,768,1200] [--jobs N] [--only ID]... [--preview DIR] DATA OUT.pak: makes the
// default content set from the game's resource-id data file and packs it into OUT.pak.
#include "content/ContentGenerator.h"
#include "content/ContentPreview.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    using namespace Sorvan::Content;
    ContentOptions options;
    std::string preview;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--art") {
            options.arts.clear();
            std::stringstream list(value());
            std::string item;
            while (std::getline(list, item, item.find(';') != std::string::npos ? ';' : ','))
                if (!item.empty()) options.arts.push_back(std::atoi(item.c_str()));
        } else if (a == "--jobs") {
            options.workers = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--only") {
            options.only.insert(value());
        } else if (a == "--preview") {
            preview = value();
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "sorvan-content: unknown option %s\n", a.c_str());
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr,
                     "usage: sorvan-content [--art 600,768,1200] [--jobs N] [--only ID]... [--preview DIR] "
                     "DATA OUT.pak\n");
        return 2;
    }
    for (int art : options.arts)
        if (art != 600 && art != 768 && art != 1200) {
            std::fprintf(stderr, "sorvan-content: art %d is not one of 600, 768, 1200\n", art);
            return 2;
        }
    std::string out = positional[1];
    std::filesystem::path scratch =
        std::filesystem::path(out).parent_path() / (std::filesystem::path(out).filename().string() + ".work");
    std::error_code ec;
    std::filesystem::create_directories(scratch, ec);
    options.dataFile = positional[0];
    options.scratchFolder = scratch.string();
    std::vector<ContentFile> files;
    std::string error;
    if (!GenerateContentFiles(options, &files, nullptr, &error)) {
        std::fprintf(stderr, "sorvan-content: %s\n", error.c_str());
        std::filesystem::remove_all(scratch, ec);
        return 1;
    }
    std::filesystem::remove_all(scratch, ec);
    std::string pak = PackContent(files);
    std::string temp = out + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(pak.data(), std::streamsize(pak.size()));
        if (!f.good()) {
            std::fprintf(stderr, "sorvan-content: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::filesystem::rename(temp, out, ec);
    if (ec) {
        std::fprintf(stderr, "sorvan-content: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("sorvan-content: %s: %zu files, %zu bytes\n", out.c_str(), files.size(), pak.size());
    if (!preview.empty() && !WritePreview(files, options.arts.front(), preview, &error)) {
        std::fprintf(stderr, "sorvan-content: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
