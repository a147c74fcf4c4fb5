// novaloft-archive: builds, signs and keys differential update archives.
//   novaloft-archive make OLD_DIR NEW_DIR OUT.pca
//   novaloft-archive sign-file PRIVATE.pem FILE      (prints the hash text of a file)
//   novaloft-archive sign-text PRIVATE.pem TEXT      (prints the hash text of a source URI)
//   novaloft-archive genkeys DIR                     (source.pem, file.pem, NovaloftKeys.h)
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/novaloft-archive/ArchiveWriter.h"

using namespace NovaloftArchive;

namespace {

bool ReadText(const std::string& path, std::string& out) {
    Bytes data;
    if (!ReadFile(path, data)) return false;
    out.assign(data.begin(), data.end());
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: novaloft-archive make OLD NEW OUT | sign-file KEY FILE | sign-text KEY TEXT | "
                 "genkeys DIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    if (command == "make" && argc == 5) {
        std::string error;
        if (!MakeArchive(argv[2], argv[3], argv[4], error)) {
            std::fprintf(stderr, "novaloft-archive: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if ((command == "sign-file" || command == "sign-text") && argc == 4) {
        std::string pem;
        if (!ReadText(argv[2], pem)) {
            std::fprintf(stderr, "novaloft-archive: cannot read %s\n", argv[2]);
            return 1;
        }
        Bytes data;
        if (command == "sign-file") {
            if (!ReadFile(argv[3], data)) {
                std::fprintf(stderr, "novaloft-archive: cannot read %s\n", argv[3]);
                return 1;
            }
        } else {
            data.assign(argv[3], argv[3] + std::strlen(argv[3]));
        }
        std::string hex = SignDigest(pem, Sha256(data));
        if (hex.empty()) {
            std::fprintf(stderr, "novaloft-archive: signing failed\n");
            return 1;
        }
        std::printf("%s\n", hex.c_str());
        return 0;
    }
    if (command == "genkeys" && argc == 3) {
        std::string dir = argv[2];
        std::string header = "#pragma once\n";
        for (const char* which : {"SOURCE", "FILE"}) {
            std::string pem, n, e;
            if (!GenerateKey(2048, pem, n, e)) {
                std::fprintf(stderr, "novaloft-archive: key generation failed\n");
                return 1;
            }
            std::string name = std::string(which) == "SOURCE" ? "source" : "file";
            if (!WriteFile(dir + "/" + name + ".pem", Bytes(pem.begin(), pem.end()))) {
                std::fprintf(stderr, "novaloft-archive: cannot write into %s\n", dir.c_str());
                return 1;
            }
            header += "#define NOVALOFT_" + std::string(which) + "_KEY_MODULUS \"" + n + "\"\n";
            header += "#define NOVALOFT_" + std::string(which) + "_KEY_EXPONENT \"" + e + "\"\n";
        }
        if (!WriteFile(dir + "/NovaloftKeys.h", Bytes(header.begin(), header.end()))) return 1;
        return 0;
    }
    return Usage();
}
