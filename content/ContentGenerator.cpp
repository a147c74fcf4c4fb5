#include "content/ContentGenerator.h"

#include "content/ContentArt.h"
#include "content/ContentAudio.h"
#include "content/ContentEffects.h"
#include "content/ContentFiles.h"
#include "framework/core/XMLEncode.h"
#include "tools/pak/PakWriter.h"
#include "tools/resgen/ResourceIdData.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace Sorvan::Content {

namespace {

// 2025-01-01 00:00 UTC in 100-nanosecond steps since 1601: every entry's time, so builds compare equal.
constexpr PakFileTime kContentFileTime{431636480u, 31153120u};

using Task = std::function<bool(std::vector<ContentFile>* out, std::string* error)>;

// Runs the tasks on the pool; each task's files land in its own slot, so the result is in task order
// whatever the worker count.
bool RunStage(const std::string& stage, const std::vector<Task>& tasks, int workers,
              std::vector<std::vector<ContentFile>>* results, std::vector<StageTime>* times, bool print,
              std::string* error) {
    auto start = std::chrono::steady_clock::now();
    results->assign(tasks.size(), {});
    std::vector<std::string> errors(tasks.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t i = next++; i < tasks.size() && !failed; i = next++)
            if (!tasks[i](&(*results)[i], &errors[i])) failed = true;
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < std::max(1, workers); w++)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    for (const std::string& e : errors)
        if (!e.empty()) {
            *error = e;
            return false;
        }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t count = 0;
    for (const auto& r : *results)
        count += r.size();
    if (times) times->push_back({stage, seconds, count});
    if (print) std::printf("sorvan-content: %-10s %5zu files %7.2f s\n", stage.c_str(), count, seconds);
    return true;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Replace1200(const std::string& path, int art) {
    const std::string prefix = "images\\1200\\", fonts = "fonts\\1200\\";
    if (path.compare(0, prefix.size(), prefix) == 0)
        return "images\\" + std::to_string(art) + "\\" + path.substr(prefix.size());
    if (path.compare(0, fonts.size(), fonts) == 0)
        return "fonts\\" + std::to_string(art) + "\\" + path.substr(fonts.size());
    return path;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string KindOf(const std::string& name) {
    return name.substr(0, name.find('_'));
}

bool EncodeImage(const ImageRecipe& recipe, const std::string& name, int art, std::string* png,
                 std::string* error) {
    ImageLib::Image image;
    if (!DrawImage(recipe, name, art, SeedOf(name), &image) || !ImageLib::EncodePNGImage(&image, png)) {
        *error = "cannot draw " + name;
        return false;
    }
    return true;
}

// The index an effect texture or animation picture takes: the number after the prefix, else its place.
int TextureIndex(const std::string& id, const std::string& prefix) {
    return std::atoi(id.c_str() + prefix.size());
}

} // namespace

std::string OwnGroupOf(const std::string& name) {
    if (StartsWith(name, "IMAGE_BACKGROUNDS_") || StartsWith(name, "QIVANIM_BACKGROUNDS_"))
        return "Backgrounds";
    if (StartsWith(name, "IMAGE_PARTICLES_")) return "Particles";
    if (StartsWith(name, "IMAGE_TEX_")) return "Temple";
    return "OnDemand";
}

bool GenerateContentFiles(const ContentOptions& options, std::vector<ContentFile>* files,
                          std::vector<StageTime>* times, std::string* error) {
    ResourceIdData data;
    std::string text = ReadText(options.dataFile);
    if (text.empty()) {
        *error = "cannot read " + options.dataFile;
        return false;
    }
    if (!ParseResourceIdData(text, &data, error)) return false;
    if (options.arts.empty()) {
        *error = "no art resolution to build";
        return false;
    }
    const int primary = options.arts.front();
    auto wanted = [&](const std::string& name) {
        return options.only.empty() || options.only.count(name) > 0;
    };
    std::vector<std::string> names;
    for (const ResourceIdEntry& id : data.ids)
        names.push_back(id.name);

    std::map<std::string, std::vector<Task>> stages;
    for (const std::string& name : names) {
        std::string kind = KindOf(name);
        if (kind == "IMAGE") {
            const ImageRecipe* recipe = FindImageRecipe(name);
            if (!recipe) {
                *error = "no recipe for " + name;
                return false;
            }
            if (!wanted(name)) continue;
            std::string path = ContentPath(name);
            bool perArt = StartsWith(path, "images\\1200\\");
            std::vector<int> arts = perArt ? options.arts : std::vector<int>{primary};
            if (StartsWith(name, "IMAGE_600_")) arts = {600};
            if (StartsWith(name, "IMAGE_768_")) arts = {768};
            for (int art : arts)
                stages["images"].push_back(
                    [recipe, name, art, path](std::vector<ContentFile>* out, std::string* e) {
                        std::string png;
                        if (!EncodeImage(*recipe, name, art, &png, e)) return false;
                        out->push_back({Replace1200(path, art) + ".png", png});
                        return true;
                    });
            // The temple textures also live where the 3-D scene falls back to.
            if (StartsWith(name, "IMAGE_TEX_"))
                stages["images"].push_back([recipe, name, primary](std::vector<ContentFile>* out,
                                                                   std::string* e) {
                    std::string png;
                    if (!EncodeImage(*recipe, name, primary, &png, e)) return false;
                    out->push_back({"images\\NonResize\\tex\\" + ContentPath(name).substr(16) + ".png", png});
                    return true;
                });
        } else if (kind == "FONT") {
            const FontRecipe* recipe = FindFontRecipe(name);
            if (!recipe) {
                *error = "no recipe for " + name;
                return false;
            }
            if (!wanted(name)) continue;
            for (int art : options.arts)
                stages["fonts"].push_back([recipe, name, art](std::vector<ContentFile>* out, std::string* e) {
                    return MakeFont(*recipe, name, art, out, e);
                });
        } else if (kind == "SOUND") {
            const SoundRecipe* recipe = FindSoundRecipe(name);
            if (!recipe) {
                *error = "no recipe for " + name;
                return false;
            }
            if (!wanted(name)) continue;
            std::string path = ContentPath(name) + ".wav";
            if (recipe->tone == Tone::Voice) {
                std::string program = FindSpeechProgram();
                if (program.empty()) {
                    *error = "the speech synthesiser espeak-ng is not installed (Debian package espeak-ng)";
                    return false;
                }
                std::string scratch = options.scratchFolder + "/voice-" + name + ".wav";
                stages["voices"].push_back(
                    [recipe, program, scratch, path](std::vector<ContentFile>* out, std::string* e) {
                        std::string wav;
                        if (!SpeakWords(program, recipe->words, scratch, &wav, e)) return false;
                        out->push_back({path, wav});
                        return true;
                    });
            } else {
                stages["sounds"].push_back([recipe, name, path](std::vector<ContentFile>* out, std::string*) {
                    out->push_back({path, SynthesiseSound(*recipe, name, SeedOf(name))});
                    return true;
                });
            }
        } else if (kind == "PIEFFECT" || kind == "QIVANIM") {
            if ((kind == "PIEFFECT" && !FindEffectRecipe(name)) ||
                (kind == "QIVANIM" && !HasAnimationRecipe(name))) {
                *error = "no recipe for " + name;
                return false;
            }
        } else if (kind != "EFFECT") {
            *error = "unknown kind of id " + name;
            return false;
        }
    }

    // Effects and animations are built here: the effect template uses the process's shared images.
    std::vector<ContentFile> serial;
    auto serialStart = std::chrono::steady_clock::now();
    for (const std::string& name : names) {
        std::string kind = KindOf(name);
        if ((kind != "PIEFFECT" && kind != "QIVANIM") || !wanted(name)) continue;
        std::string stem = name.substr(kind.size() + 1);
        std::vector<std::pair<int, std::string>> pictures;
        std::string prefix;
        if (kind == "PIEFFECT")
            prefix = StartsWith(stem, "HELP_") ? "IMAGE_" + stem + "_" : "IMAGE_PARTICLES_" + stem + "_";
        else if (StartsWith(stem, "BACKGROUNDS_ZARN"))
            prefix = "IMAGE_BACKGROUNDS_ZARN_ZARN";
        else if (StartsWith(stem, "BACKGROUNDS_MAIN_MENU"))
            prefix = "IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU";
        else
            prefix = "IMAGE_" + stem + "_";
        for (const std::string& id : names) {
            if (!StartsWith(id, prefix)) continue;
            if (kind == "PIEFFECT" &&
                !(id.size() > prefix.size() && std::isdigit(static_cast<unsigned char>(id[prefix.size()]))))
                continue;
            if (kind == "QIVANIM" && StartsWith(stem, "BACKGROUNDS_") && id != prefix) continue;
            pictures.push_back({kind == "PIEFFECT" ? TextureIndex(id, prefix) : int(pictures.size()), id});
        }
        std::stable_sort(pictures.begin(), pictures.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> ids;
        for (const auto& p : pictures)
            ids.push_back(p.second);
        if (ids.empty()) ids.push_back("IMAGE_SPARKLET");
        if (kind == "PIEFFECT")
            serial.push_back({ContentPath(name), MakeEffect(*FindEffectRecipe(name), name, ids, primary)});
        else
            serial.push_back({ContentPath(name), MakeAnimation(name, ids, primary)});
    }
    for (const Song& song : MakeSongs())
        serial.push_back({song.file, std::string(song.module.begin(), song.module.end())});
    serial.push_back({"properties\\music.xml", MusicXml(MakeSongs())});
    serial.push_back({"temple.p3d", MakeTemple()});
    // The render effects: every effect of the data (an --only list names the ones it wants).
    std::vector<RenderEffectFile> renderEffects;
    for (const ResourceEffectEntry& effect : data.effects)
        if (wanted(effect.name)) renderEffects.push_back({effect.name, effect.file});
    if (!MakeRenderEffectFiles(renderEffects, &serial, error)) return false;
    for (ContentFile& f : MakeTextFiles())
        serial.push_back(std::move(f));
    if (times || options.printTimes) {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - serialStart).count();
        if (times) times->push_back({"files", seconds, serial.size()});
        if (options.printTimes)
            std::printf("sorvan-content: %-10s %5zu files %7.2f s\n", "files", serial.size(), seconds);
    }

    std::vector<ContentFile> all = std::move(serial);
    for (const char* stage : {"images", "fonts", "sounds", "voices"}) {
        std::vector<std::vector<ContentFile>> results;
        if (!RunStage(stage, stages[stage], options.workers, &results, times, options.printTimes, error))
            return false;
        for (auto& r : results)
            for (ContentFile& f : r)
                all.push_back(std::move(f));
    }

    // The manifest: the game's groups in id order, the rest in groups of our own.
    std::string manifest =
        "<?xml version=\"1.0\"?>\n<!-- The default content set, made by sorvan-content. -->\n"
        "<ResourceManifest>\n";
    std::string open;
    for (const ResourceIdEntry& id : data.ids) {
        std::string kind = KindOf(id.name);
        if (kind == "EFFECT" || !wanted(id.name)) continue;
        std::string group = id.group.empty() ? OwnGroupOf(id.name) : id.group;
        if (group != open) {
            if (!open.empty()) manifest += "  </Resources>\n";
            manifest += "  <Resources id=\"" + group + "\">\n";
            open = group;
        }
        static const std::map<std::string, std::string> elements = {{"IMAGE", "Image"},
                                                                    {"SOUND", "Sound"},
                                                                    {"FONT", "Font"},
                                                                    {"PIEFFECT", "PIEffect"},
                                                                    {"QIVANIM", "QivAnim"}};
        manifest += "    <" + elements.at(kind) + " id=\"" + id.name + "\" path=\"" +
                    XMLEncodeString(ContentPath(id.name)) + "\"";
        if (kind == "IMAGE") {
            const ImageRecipe* r = FindImageRecipe(id.name);
            if (r->rows != 1) manifest += " rows=\"" + std::to_string(r->rows) + "\"";
            if (r->cols != 1) manifest += " cols=\"" + std::to_string(r->cols) + "\"";
            if (r->x != 0) manifest += " x=\"" + std::to_string(r->x) + "\"";
            if (r->y != 0) manifest += " y=\"" + std::to_string(r->y) + "\"";
            manifest += ImageTextureOptions(*r);
        }
        manifest += "/>\n";
    }
    if (!open.empty()) manifest += "  </Resources>\n";
    manifest += "</ResourceManifest>\n";
    all.push_back({"properties\\resources.xml", manifest});

    std::sort(all.begin(), all.end(),
              [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
    for (size_t i = 1; i < all.size(); i++)
        if (all[i].path == all[i - 1].path) {
            *error = "two files at " + all[i].path;
            return false;
        }
    *files = std::move(all);
    return true;
}

std::string PackContent(const std::vector<ContentFile>& files) {
    PakWriter pak;
    for (const ContentFile& f : files)
        pak.Add(f.path, f.data, kContentFileTime);
    // The program refuses a shipped archive that does not match its check.
    return pak.Build(true);
}

} // namespace Sorvan::Content
