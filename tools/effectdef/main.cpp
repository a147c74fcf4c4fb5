// sorvan-effectdef: writes and lists compiled render-effect definitions.
//   sorvan-effectdef build DESCRIPTION OUTPUT   writes the definition the text describes
//   sorvan-effectdef list DEFINITION            prints its techniques, passes and shaders
// A description holds one item a line ('#' starts a comment):
//   technique NAME
//   pass NAME
//   annotation bool|int|float|string NAME VALUE    (annotation float4 NAME X Y Z W)
//   state render STATE VALUE | state sampler N TYPE VALUE | state stage N TYPE VALUE
//   vertexshader FILE | pixelshader FILE            (GLSL text, relative to the description)
//   constant vertex|pixel float4|sampler NAME SEMANTIC|- REGISTER COUNT
// Annotations belong to the last pass, or to the technique before its first pass.
#include "platform/crash/windows/CrashWindows.h"
#include "tools/effectdef/EffectDefinitionWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool ReadAll(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "build" && argc == 4) {
        std::string text, error, bytes;
        if (!ReadAll(argv[2], &text)) {
            std::fprintf(stderr, "sorvan-effectdef: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string folder = argv[2];
        size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
        Sorvan::EffectDefinition definition;
        if (!Sorvan::ParseEffectDescription(text, folder, &definition, &error)) {
            std::fprintf(stderr, "sorvan-effectdef: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        if (!Sorvan::WriteEffectDefinition(definition, &bytes)) {
            std::fprintf(stderr, "sorvan-effectdef: an item of %s does not fit the format\n", argv[2]);
            return 1;
        }
        std::ofstream out(argv[3], std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "sorvan-effectdef: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (cmd == "list" && argc == 3) {
        std::string bytes;
        Sorvan::EffectDefinition definition;
        if (!ReadAll(argv[2], &bytes) ||
            !Sorvan::ReadEffectDefinition(argv[2], definition, static_cast<int>(bytes.size()),
                                          reinterpret_cast<const uint8_t*>(bytes.data()))) {
            std::fprintf(stderr, "sorvan-effectdef: %s is not a readable definition\n", argv[2]);
            return 1;
        }
        for (const auto& t : definition.mTechniques) {
            std::printf("technique %s (%zu annotations)\n", t.mName.c_str(), t.mAnnotations.size());
            for (const auto& p : t.mPasses)
                std::printf("  pass %s: %zu states, vertex shader %zu bytes, pixel shader %zu bytes\n",
                            p.mName.c_str(), p.mStates.size(), p.mVertexShader.mBytecode.size(),
                            p.mPixelShader.mBytecode.size());
        }
        return 0;
    }
    std::fprintf(stderr, "usage: sorvan-effectdef build DESCRIPTION OUTPUT | list DEFINITION\n");
    return 2;
}
