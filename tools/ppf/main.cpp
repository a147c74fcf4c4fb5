// sorvan-ppf: inspects particle-effect files.
//   sorvan-ppf dump FILE   loads FILE (".ppf" in the name: compact form, else archive form) and prints
//                          its records; exits with 1 when the load reports an error
//   sorvan-ppf sample FILE writes the fire-and-sparkle sample effect in the form the name asks for
//                          (its textures inline in the archive form; the compact form names
//                          flame.png and spark.png beside it, which are written too)
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "dump" && argc == 3) {
        Sorvan::PIEffect effect;
        bool ok = effect.LoadIP3(argv[2]);
        std::fputs(Sorvan::DumpEffect(effect).c_str(), stdout);
        if (!ok) std::fprintf(stderr, "sorvan-ppf: %s: %s\n", argv[2], effect.GetError().c_str());
        return ok ? 0 : 1;
    }
    if (cmd == "sample" && argc == 3) {
        std::string path = argv[2];
        Sorvan::PIEffectDef def = Sorvan::MakeFireAndSparkle();
        if (Sorvan::PIEffect::IsCompactFileName(path)) {
            std::string folder = Sorvan::GetFileDir(path, true);
            for (Sorvan::PITexture& t : def.textures) {
                Sorvan::MemoryImage* image = t.frames[0].GetMemoryImage();
                Sorvan::ImageLib::Image out;
                if (!image || !out.Create(image->mWidth, image->mHeight)) return 1;
                std::copy(image->GetBits(), image->GetBits() + image->mWidth * image->mHeight, out.mBits);
                if (!Sorvan::ImageLib::WritePNGImage(folder + t.imageFile, &out)) {
                    std::fprintf(stderr, "sorvan-ppf: cannot write %s\n", (folder + t.imageFile).c_str());
                    return 1;
                }
            }
        }
        if (!Sorvan::WriteEffectFile(path, def, Sorvan::FireAndSparkleSettings())) {
            std::fprintf(stderr, "sorvan-ppf: cannot write %s\n", path.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: sorvan-ppf dump FILE | sorvan-ppf sample FILE\n");
    return 2;
}
