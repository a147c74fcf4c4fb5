#include "tools/resfixture/ResourceFixture.h"

#include "framework/anim/PIEffectDef.h"
#include "framework/core/XMLEncode.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tools/pak/PakWriter.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"
#include "tools/qan/QanWriter.h"
#include "tools/resgen/ResourceIdData.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Sorvan {

namespace {

namespace fs = std::filesystem;

const char* const kImageFontName = "FONT_LOADER_TIP";

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Stem(const std::string& name) {
    return Lower(name.substr(name.find('_') + 1));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string PngBytes(const fs::path& scratch, int size, uint32_t argb) {
    ImageLib::Image image;
    if (!image.Create(size, size)) return std::string();
    for (int i = 0; i < size * size; i++)
        image.mBits[i] = argb;
    std::string path = (scratch / "image.png").string();
    if (!ImageLib::WritePNGImage(path, &image)) return std::string();
    return ReadFile(path);
}

std::string WavBytes() {
    std::string pcm(32, '\x80');
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(22050) + u32(22050) + u16(1) + u16(8) + "data" + u32(static_cast<uint32_t>(pcm.size())) + pcm;
}

} // namespace

std::string ResourceFixturePath(const std::string& name) {
    std::string kind = ResourceKindOf(name);
    if (kind == "IMAGE") return "images\\1200\\fx\\" + Stem(name);
    if (kind == "SOUND") return "sounds\\" + Stem(name);
    if (kind == "FONT")
        return name == kImageFontName ? "fonts\\1200\\" + Stem(name) + ".txt" : "!sys:DejaVu Sans";
    if (kind == "PIEFFECT") return "particles\\" + Stem(name) + ".ppf";
    if (kind == "QIVANIM") return "anims\\" + Stem(name) + ".qan";
    return std::string();
}

bool WriteResourceFixture(const std::string& dataFile, const std::string& pakPath,
                          const ResourceFixtureOptions& options, std::string* error) {
    ResourceIdData data;
    if (!ParseResourceIdData(ReadFile(dataFile), &data, error)) return false;
    fs::path scratch = fs::path(pakPath).parent_path() / (fs::path(pakPath).filename().string() + ".work");
    std::error_code ec;
    fs::create_directories(scratch, ec);

    PakWriter pak;
    std::string small = PngBytes(scratch, 2, 0xFF3366CC), big = PngBytes(scratch, 4, 0xFF3366CC);
    if (small.empty() || big.empty()) {
        *error = "cannot encode the placeholder images";
        return false;
    }
    std::string wav = WavBytes();
    std::string descriptor = "CreateLayer Main; LayerSetImage Main 'loader_tip.png';\n"
                             "LayerSetImageMap Main ('A' 'B') ((0 0 1 2) (1 0 1 2));\n";
    pak.Add("fonts\\600\\loader_tip.txt", descriptor);
    pak.Add("fonts\\600\\loader_tip.png", small);
    pak.Add("fonts\\1200\\loader_tip.txt", descriptor);
    pak.Add("fonts\\1200\\loader_tip.png", big);

    PIEffectDef effect = MakeFireAndSparkle();
    for (const PITexture& texture : effect.textures)
        pak.Add("particles\\" + texture.imageFile, small);
    std::string ppf = WritePPF(effect, FireAndSparkleSettings());
    QanFile anim;
    anim.width = 40;
    anim.height = 20;
    anim.mainSprite.frames.resize(2);
    std::string qan = WriteQan(anim);

    std::string manifest = "<?xml version=\"1.0\"?>\n<ResourceManifest>\n";
    std::string openGroup;
    for (const ResourceIdEntry& id : data.ids) {
        std::string kind = ResourceKindOf(id.name);
        if (kind == "EFFECT" || options.omit.count(id.name)) continue;
        std::string group = id.group.empty() ? "OnDemand" : id.group;
        if (group != openGroup) {
            if (!openGroup.empty()) manifest += "  </Resources>\n";
            manifest += "  <Resources id=\"" + group + "\">\n";
            openGroup = group;
        }
        std::string path = ResourceFixturePath(id.name);
        std::string element = kind == "IMAGE"      ? "Image"
                              : kind == "SOUND"    ? "Sound"
                              : kind == "FONT"     ? "Font"
                              : kind == "PIEFFECT" ? "PIEffect"
                                                   : "QivAnim";
        manifest += "    <" + element + " id=\"" + id.name + "\" path=\"" + XMLEncodeString(path) + "\"";
        if (kind == "FONT") manifest += id.name == kImageFontName ? " tags=\"GLOW\"" : " size=\"10\"";
        manifest += "/>\n";
        std::string stem = Stem(id.name);
        if (kind == "IMAGE") {
            bool cut = options.truncate.count(id.name) > 0;
            pak.Add("images\\600\\fx\\" + stem + ".png", cut ? small.substr(0, small.size() / 2) : small);
            pak.Add("images\\1200\\fx\\" + stem + ".png", cut ? big.substr(0, big.size() / 2) : big);
        } else if (kind == "SOUND") {
            pak.Add("sounds\\" + stem + ".wav", wav);
        } else if (kind == "PIEFFECT") {
            pak.Add(path, ppf);
        } else if (kind == "QIVANIM") {
            pak.Add(path, qan);
        }
    }
    if (!openGroup.empty()) manifest += "  </Resources>\n";
    manifest += "</ResourceManifest>\n";
    pak.Add("properties\\resources.xml", manifest);
    fs::remove_all(scratch, ec);
    if (!pak.WriteTo(pakPath)) {
        *error = "cannot write " + pakPath;
        return false;
    }
    return true;
}

} // namespace Sorvan
