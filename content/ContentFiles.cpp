#include "content/ContentFiles.h"

#include "content/ContentArt.h"
#include "tools/p3d/P3DWriter.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"
#include "tools/qan/QanWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Sorvan::Content {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The path with its art folder ("images\1200\") set to the given art.
std::string AtArt(const std::string& path, int art) {
    const std::string prefix = "images\\1200\\";
    if (path.compare(0, prefix.size(), prefix) != 0) return path;
    return "images\\" + std::to_string(art) + "\\" + path.substr(prefix.size());
}

P3DMesh NamedMesh(const std::string& name, const std::string& texture) {
    P3DMesh m;
    m.name = name;
    m.properties = {{"texture0.fileName", texture}};
    return m;
}

} // namespace

std::string RelativeImagePath(const std::string& fromPath, const std::string& imageId, int art) {
    std::string target = AtArt(ContentPath(imageId), art) + ".png";
    std::string from = fromPath.substr(0, fromPath.rfind('\\') + 1);
    // Drop the folders both share, then climb out of the rest of the source's.
    size_t common = 0;
    for (size_t i = 0; i < from.size() && i < target.size() && from[i] == target[i]; i++)
        if (from[i] == '\\') common = i + 1;
    std::string up;
    for (size_t i = common; i < from.size(); i++)
        if (from[i] == '\\') up += "..\\";
    return up + target.substr(common);
}

// The offline statistics page: self-contained, its two markers filled by the game with the local page
// folder and the game's query (both HTML-escaped, so they are read back from attributes).
const char* const kEndStatsTemplate = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Results</title>
<style>
html,body{margin:0;height:100%;background:#1B2A4A;color:#F4E9C8;font-family:sans-serif;overflow:hidden}
#page{padding:4vh 5vw 10vh 5vw}
h1{margin:0 0 1vh 0;font-size:9vh;color:#FFD966}
#banner{display:none;background:#C0392B;color:#fff;padding:0.5vh 2vw;font-size:5vh;margin-bottom:1vh}
#bars{display:flex;align-items:flex-end;height:22vh;gap:0.5vw;margin:1vh 0 2vh 0}
.bar{width:3vw;background:#4A90D9}
.bar.speed{background:#E67E22}
#facts{display:grid;grid-template-columns:auto auto auto auto;justify-content:start;gap:0.6vh 2.5vw;font-size:5vh}
#close{position:absolute;right:4vw;bottom:3vh;color:#FFD966;font-size:5.5vh}
</style></head>
<body data-folder="^" data-query="^">
<div id="page">
<div id="banner">NEW HIGH SCORE!</div>
<h1 id="score"></h1>
<div id="bars"></div>
<div id="facts"></div>
</div>
<a id="close" href="#" onclick="Client.CloseBrowser();return false;">Close</a>
<script>
var fields = {};
document.body.getAttribute("data-query").split("&").forEach(function (pair) {
  var i = pair.indexOf("=");
  if (i > 0) fields[pair.substring(0, i)] = pair.substring(i + 1);
});
function list(name) { return fields[name] ? fields[name].split(",").map(Number) : []; }
function row(label, value) {
  var a = document.createElement("div"), b = document.createElement("div");
  a.textContent = label; b.textContent = value;
  document.getElementById("facts").appendChild(a); document.getElementById("facts").appendChild(b);
}
document.getElementById("score").textContent = "Score " + (fields.score || "0");
if (fields.high_score === "1") document.getElementById("banner").style.display = "block";
var points = list("points"), speed = list("speed_bonus"), tallest = 1;
points.forEach(function (p, i) { tallest = Math.max(tallest, p + (speed[i] || 0)); });
points.forEach(function (p, i) {
  var bars = document.getElementById("bars");
  var b = document.createElement("div"); b.className = "bar"; b.style.height = (20 * p / tallest).toFixed(2) + "vh";
  var s = document.createElement("div"); s.className = "bar speed"; s.style.height = (20 * (speed[i] || 0) / tallest).toFixed(2) + "vh";
  bars.appendChild(b); bars.appendChild(s);
});
row("Place", fields.score_place === "0" ? "-" : fields.score_place);
// The game sends the seconds left at each multiplier gem; the player reads a count and the times.
var times = list("multiplier_times");
row("Multipliers", String(times.length));
if (times.length) row("Multiplier at", times.map(function (s) {
  return Math.floor(s / 60) + ":" + ("0" + s % 60).slice(-2);
}).join(", ") + " left");
row("Flame gems", fields.flame_gems); row("Laser gems", fields.laser_gems); row("Hyper gems", fields.hyper_gems);
row("Coins", fields.coins_earned); row("Boosts", fields.boosts_used || "-");
// The game sends the experience in whole thousands, "0000" for none: the player reads a number.
row("XP", Number(fields.xp || 0).toLocaleString("en-US"));
function SetSoundVolume(v) { fields.soundVolume = v; }
// The game names the signed-in account's balance here; this page is shown to a player who is not
// signed in, whose coins the shop above the page counts.
function UpdateCoinBalance(n) {}
function PageDisplayed() { document.getElementById("page").style.opacity = "1"; }
</script>
</body></html>
)HTML";

// What the browser shows for a page that is not found; the game copies it into its web folder.
const char* const kNotFoundPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Not found</title>
<style>body{margin:0;background:#1B2A4A;color:#F4E9C8;font-family:sans-serif;text-align:center;padding-top:80px}</style>
</head><body><h1>Page not available</h1><p>The page could not be found. Please try again later.</p></body></html>
)HTML";

std::vector<ContentFile> MakeTextFiles() {
    std::vector<ContentFile> files;
    static const char* const tiers[10] = {"Pebble", "Glimmer",   "Facet",      "Prism",    "Crystal",
                                          "Jewel",  "Gemwright", "Starcutter", "Luminary", "Zarn Sage"};
    static const char* const grades[10] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    std::string ranks;
    for (const char* tier : tiers)
        for (const char* grade : grades)
            ranks += std::string(tier) + " " + grade + "\r\n";
    files.push_back({"properties\\ranks.txt", ranks});
    files.push_back({"properties\\tips.txt",
                     "Match four gems in a row to make a gem that bursts when matched.\r\n"
                     "Match five in a row for a crystal that clears every gem of one colour.\r\n"
                     "Matches of an L or T shape make a star gem that clears its row and column.\r\n"
                     "Quick matches in a row fill the speed meter for bonus points.\r\n"
                     "Coins dropped on the board can be spent on boosts before a game.\r\n"
                     "Each gem colour has its own shape, so the board reads without colour.\r\n"
                     "A hint shows one possible move when you are stuck.\r\n"
                     "Multiplier gems raise every score you make for the rest of the game.\r\n"});
    // Badge-id order; each level a threshold, Speedy's with the chain length as its second value. The
    // counted badges start at two, since their texts count in plurals ("in %s games", "%s Speed Chains").
    files.push_back({"properties\\badges.txt", "Inferno:5/25/100/500\r\n"
                                               "Stellar:5/25/100/500\r\n"
                                               "Chromatic:5/25/100/500\r\n"
                                               "Blaster:15/25/35/50\r\n"
                                               "Perfection:2/5/10/20\r\n"
                                               "Speedy:2,5/2,10/2,15/2,20\r\n"
                                               "Ignition:5/25/100/500\r\n"
                                               "Multi:4/6/8/10\r\n"
                                               "Final Frenzy:25000/50000/100000/200000\r\n"
                                               "High Roller:100000/200000/350000/500000\r\n"
                                               "Lucky Streak:50000/75000/100000/125000\r\n"
                                               "100K Club:2/10/50/100\r\n"});
    files.push_back({"offline\\endstats_template.html", kEndStatsTemplate});
    files.push_back({"web\\404response.html", kNotFoundPage});
    // The compatibility script the application compiles when it is made, before it changes to the
    // program's folder: only the archive is certain to be found then.
    std::ifstream compat(SORVAN_COMPAT_CFG, std::ios::binary);
    std::ostringstream script;
    script << compat.rdbuf();
    if (compat) files.push_back({"compat.cfg", script.str()});
    return files;
}

std::string MakeTemple() {
    // Authored with y up and z the depth in temple units; the menu's scene is z up with the view along +y,
    // its eye 0.35 above the floor and the balls 2 ahead, and draws the temple with no world transform. So
    // every point goes in as (x, depth, up) a hundredth of the size, the front pillars just ahead of the
    // eye; swapping two axes mirrors, so each triangle is turned round to keep its facing.
    constexpr float kScale = 0.01f, kDepthShift = 160;
    auto add = [](P3DMesh& m, float x, float up, float depth, float nx, float nup, float ndepth,
                  uint32_t colour, float u, float v) {
        m.vertices.push_back(
            {x * kScale, (depth + kDepthShift) * kScale, up * kScale, nx, ndepth, nup, colour, u, v});
    };
    auto triangle = [](P3DMesh& m, int a, int b, int c) {
        m.indices.insert(m.indices.end(), {uint16_t(a), uint16_t(c), uint16_t(b)});
    };
    auto quad = [&](P3DMesh& m, float x0, float z0, float x1, float z1, float y, float repeat) {
        const int base = int(m.vertices.size());
        add(m, x0, y, z0, 0, 1, 0, 0xFFFFFFFF, 0, 0);
        add(m, x1, y, z0, 0, 1, 0, 0xFFFFFFFF, repeat, 0);
        add(m, x1, y, z1, 0, 1, 0, 0xFFFFFFFF, repeat, repeat);
        add(m, x0, y, z1, 0, 1, 0, 0xFFFFFFFF, 0, repeat);
        triangle(m, base, base + 1, base + 2);
        triangle(m, base, base + 2, base + 3);
    };
    // A pillar: eight sides around x, z from the floor to height h.
    auto pillar = [&](P3DMesh& m, float cx, float cz, float r, float h) {
        const int base = int(m.vertices.size());
        for (int i = 0; i <= 8; i++) {
            float a = float(i) * 3.14159265f / 4.f, nx = std::cos(a), nz = std::sin(a);
            add(m, cx + r * nx, 0, cz + r * nz, nx, 0, nz, 0xFFFFFFFF, float(i) / 8.f, 1);
            add(m, cx + r * nx, h, cz + r * nz, nx, 0, nz, 0xFFFFFFFF, float(i) / 8.f, 0);
        }
        for (int i = 0; i < 8; i++) {
            const int a = base + i * 2;
            triangle(m, a, a + 1, a + 3);
            triangle(m, a, a + 3, a + 2);
        }
    };
    P3DMesh floor = NamedMesh("floor", "floor.png");
    quad(floor, -400, -100, 400, 700, 0, 4);
    P3DMesh left = NamedMesh("leftpillars", "leftpillars.png");
    P3DMesh right = NamedMesh("rightpillars", "rightpillars.png");
    P3DMesh front = NamedMesh("frontpillars", "frontpillars.png");
    for (int i = 0; i < 3; i++) {
        pillar(left, -320, 100 + 200 * float(i), 30, 420);
        pillar(right, 320, 100 + 200 * float(i), 30, 420);
    }
    pillar(front, -200, -60, 36, 420);
    pillar(front, 200, -60, 36, 420);
    P3DMesh plants = NamedMesh("plants", "plants.png");
    for (int i = 0; i < 4; i++) {
        float x = -260 + 173 * float(i);
        const int base = int(plants.vertices.size());
        add(plants, x - 40, 0, 640, 0, 0, -1, 0xFFC0FFC0, 0, 1);
        add(plants, x + 40, 0, 640, 0, 0, -1, 0xFFC0FFC0, 1, 1);
        add(plants, x + 40, 120, 640, 0, 0, -1, 0xFFC0FFC0, 1, 0);
        add(plants, x - 40, 120, 640, 0, 0, -1, 0xFFC0FFC0, 0, 0);
        triangle(plants, base, base + 1, base + 2);
        triangle(plants, base, base + 2, base + 3);
    }
    return WriteP3D({{"temple", {floor, left, right, front, plants}}}, 2);
}

PIEffectDef MakeEffectDef(const EffectRecipe& recipe, const std::string& name,
                          const std::vector<std::string>& textures, int art) {
    PIEffectDef def = MakeFireAndSparkle();
    std::string path = ContentPath(name);
    def.textures.clear();
    for (const std::string& id : textures) {
        PITexture t;
        t.name = Lower(id.substr(std::string("IMAGE_").size()));
        t.frameCount = 1;
        t.imageFile = RelativeImagePath(path, id, art);
        def.textures.push_back(t);
    }
    int last = int(def.textures.size()) - 1;
    uint32_t c = 0xFF000000 | recipe.color;
    for (PIEmitterType& type : def.emitterTypes)
        for (PIParticleType& p : type.particleTypes) {
            p.textureIndex = std::min(p.textureIndex, last);
            p.colorPoints = {{0xFFFFFFFF, 0}, {c, 0.4f}, {c & 0xFF7F7F7F, 1}};
        }
    // Whoever shows an effect places it by its transform (a gem's centre, a bar's rectangle), so the
    // emitters sit at the origin.
    for (PILayerDef& layer : def.layers) {
        for (PIEmitterDef& e : layer.emitters) {
            e.path.SetPoint(0, 0);
            if (recipe.effect == Effect::Burst) e.shape = SHAPE_POINT;
        }
        if (recipe.effect != Effect::Flames) layer.blockers.clear();
    }
    return def;
}

std::string MakeEffect(const EffectRecipe& recipe, const std::string& name,
                       const std::vector<std::string>& textures, int art) {
    PIEffectDef def = MakeEffectDef(recipe, name, textures, art);
    uint32_t seed = SeedOf(name);
    PPFSettings settings = FireAndSparkleSettings();
    settings.label = Lower(name);
    settings.notes = "Rand: " + std::to_string(seed % 100000) +
                     (recipe.burstFrames > 0 ? "\nEmitAfter: no" : "\nEmitAfter: yes");
    if (recipe.burstFrames > 0) settings.lastFrame = recipe.burstFrames;
    return WritePPF(def, settings);
}

namespace {

// An animation's geometry is in pixels of the 1200-line art, since its path is under images\1200\: the
// game draws it at art / 1200 and shows the built art set's pictures at their 1200-line size. Only the
// bounding rectangle is stored in twentieths of a pixel.
QanFile AnimationOfSize(int width, int height) {
    QanFile file;
    file.width = uint16_t(width * 20);
    file.height = uint16_t(height * 20);
    file.mainSprite.name = "main";
    return file;
}

void PictureSize1200(const std::string& id, int* width, int* height) {
    *width = *height = 128;
    if (const ImageRecipe* recipe = FindImageRecipe(id)) CelSize1200(*recipe, id, width, height);
}

// The picture (width x height) scaled, stretched upright by its own factor, turned (x towards y) and
// centred on (x, y).
Matrix3 Placement(float width, float height, float x, float y, float scaleX, float scaleY, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix3 m;
    m.m[0][0] = c * scaleX;
    m.m[0][1] = -s * scaleY;
    m.m[1][0] = s * scaleX;
    m.m[1][1] = c * scaleY;
    m.m[0][2] = x - (m.m[0][0] * width + m.m[0][1] * height) / 2;
    m.m[1][2] = y - (m.m[1][0] * width + m.m[1][1] * height) / 2;
    return m;
}

// One picture over a run of frames of its segment: its centre glides and it grows and fades, easing
// out; turned by a fixed angle.
struct AnimTrack {
    int image = 0;
    int first = 0, last = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float scale0 = 1, scale1 = 1;
    float stretch = 1; // height scale over width scale
    float angle = 0;
    int alpha0 = 255, alpha1 = 0;
    bool additive = false;
};

// A labelled run of the main timeline; a stop frame that shows nothing ends it, so a label played
// (or the first run, played from its start) ends by itself.
struct AnimSegment {
    std::string label;
    std::vector<AnimTrack> tracks;
};

void AddSegments(QanFile& file, const std::vector<AnimSegment>& segments,
                 const std::vector<std::pair<int, int>>& sizes) {
    int firstObject = 0;
    std::vector<int> shown;
    for (const AnimSegment& segment : segments) {
        int length = 0;
        for (const AnimTrack& t : segment.tracks)
            length = std::max(length, t.last + 1);
        for (int f = 0; f < length; f++) {
            QanFrame frame;
            if (f == 0 && !segment.label.empty()) frame.label = segment.label;
            std::vector<int> now;
            for (size_t i = 0; i < segment.tracks.size(); i++) {
                const AnimTrack& t = segment.tracks[i];
                if (f < t.first || f > t.last) continue;
                const int object = firstObject + int(i);
                now.push_back(object);
                if (f == t.first) {
                    QanAddition add;
                    add.objectNum = object;
                    add.resNum = t.image;
                    add.additive = t.additive;
                    frame.additions.push_back(add);
                }
                const float u = t.last > t.first ? float(f - t.first) / float(t.last - t.first) : 1.f;
                const float e = 1 - (1 - u) * (1 - u);
                const float scale = t.scale0 + (t.scale1 - t.scale0) * e;
                QanMove move;
                move.objectNum = object;
                move.transform = Placement(float(sizes[size_t(t.image)].first),
                                           float(sizes[size_t(t.image)].second), t.x0 + (t.x1 - t.x0) * e,
                                           t.y0 + (t.y1 - t.y0) * e, scale, scale * t.stretch, t.angle);
                move.color =
                    Color(255, 255, 255, int(std::lround(float(t.alpha0) + float(t.alpha1 - t.alpha0) * u)));
                frame.moves.push_back(move);
            }
            for (int object : shown)
                if (std::find(now.begin(), now.end(), object) == now.end()) frame.removals.push_back(object);
            shown = now;
            file.mainSprite.frames.push_back(frame);
        }
        firstObject += int(segment.tracks.size());
        QanFrame stop;
        stop.stop = true;
        stop.removals = shown;
        shown.clear();
        file.mainSprite.frames.push_back(stop);
    }
}

// The pictures of an animation, each by its id, and their sizes at art 1200.
struct AnimPictures {
    QanFile file;
    std::vector<std::string> ids;
    std::vector<std::pair<int, int>> sizes;

    AnimPictures(const std::string& name, const std::vector<std::string>& images, int art, int width,
                 int height)
        : file(AnimationOfSize(width, height)), ids(images) {
        for (const std::string& id : images) {
            file.images.push_back({RelativeImagePath(ContentPath(name), id, art), -1, -1, Matrix3()});
            int w, h;
            PictureSize1200(id, &w, &h);
            sizes.push_back({w, h});
        }
    }
    // The picture whose id ends with the suffix, else the first.
    int Find(const std::string& suffix) const {
        for (size_t i = 0; i < ids.size(); i++)
            if (ids[i].size() >= suffix.size() &&
                ids[i].compare(ids[i].size() - suffix.size(), suffix.size(), suffix) == 0)
                return int(i);
        return 0;
    }
    std::string Write(const std::vector<AnimSegment>& segments) {
        AddSegments(file, segments, sizes);
        return WriteQan(file);
    }
};

constexpr float kTurn = 6.2831853f;

// A backdrop: its picture held still over the whole 1920 x 1200 screen, scaled to the screen's height
// (the low-detail scene's picture is kept at half size). The menu's scene is laid out at half the
// screen's size, and the menu reads its pictures at half size and draws it at twice the art scale: its
// picture, made at the screen's size, is placed at a quarter, so that it shows at its own size.
std::string MakeBackdropAnimation(const std::string& name, const std::vector<std::string>& images, int art) {
    const bool menu = name == "QIVANIM_BACKGROUNDS_MAIN_MENU";
    AnimPictures pictures(name, images, art, menu ? 960 : 1920, menu ? 600 : 1200);
    // The animation draws the backdrop's own picture, named by its resource id after the file: the
    // manifest keeps that picture's gradients in a 32-bit texture, where a copy read from the file would
    // get a 16-bit one and show its sky in bands; the still picture and the animation share it too.
    for (size_t i = 0; i < pictures.ids.size(); i++)
        pictures.file.images[i].name += "|" + pictures.ids[i];
    const float scale = 1200.f / float(std::max(1, pictures.sizes[0].second)) * (menu ? 0.25f : 1.0f);
    QanFrame frame;
    QanAddition add;
    frame.additions.push_back(add);
    QanMove move;
    move.transform.m[0][0] = move.transform.m[1][1] = scale;
    move.color = Color(255, 255, 255, 255);
    frame.moves.push_back(move);
    pictures.file.mainSprite.frames.push_back(frame);
    return WriteQan(pictures.file);
}

// A flame gem is made (drawn centred on its gem at twice this size): behind the gem a ring of fire
// spreads with a sideways streak; over it a flash and a crown of flames bursting outwards. A gem
// sliding into a flame gem trails a smear behind it, along its way (the board turns it for the other
// direction).
std::string MakeFlameCreationAnimation(const std::string& name, const std::vector<std::string>& images,
                                       int art) {
    constexpr float kMid = 64;
    AnimPictures pictures(name, images, art, 128, 128);
    const int blur = pictures.Find("_BLUR"), ring = pictures.Find("_LARGE_RING"),
              flameRing = pictures.Find("_RING_OF_FLAME"), flash1 = pictures.Find("_FLASH_1"),
              flash2 = pictures.Find("_FLASH_2"), flame = pictures.Find("_DIVURADAZCREATION");
    std::vector<int> flames;
    for (size_t i = 0; i < pictures.ids.size(); i++)
        if (pictures.ids[i].find("_FLAME_CELLS") != std::string::npos) flames.push_back(int(i));
    if (flames.empty()) flames.push_back(flame);

    AnimSegment below{"Creation_Below Gem_Horizontal", {}};
    below.tracks.push_back({ring, 0, 23, kMid, kMid, kMid, kMid, 0.25f, 0.75f, 1, 0, 255, 0, true});
    below.tracks.push_back({blur, 0, 17, kMid, kMid, kMid, kMid, 1.2f, 2.2f, 0.35f, 0, 220, 0, true});
    below.tracks.push_back({flameRing, 2, 25, kMid, kMid, kMid, kMid, 0.2f, 0.6f, 1, 0, 255, 0, false});

    AnimSegment above{"Creation_Above Gem", {}};
    above.tracks.push_back({flash1, 0, 11, kMid, kMid, kMid, kMid, 0.3f, 0.9f, 1, 0, 255, 0, true});
    for (size_t k = 0; k < flames.size(); k++) {
        const float out = kTurn * float(k) / float(flames.size());
        const float dx = std::cos(out), dy = std::sin(out);
        // The flame's tip points up: turned a quarter past its direction, it points outwards.
        above.tracks.push_back({flames[k], 0, 19, kMid + 20 * dx, kMid + 20 * dy, kMid + 72 * dx,
                                kMid + 72 * dy, 0.45f, 0.25f, 1, out + kTurn / 4, 255, 0, true});
    }
    above.tracks.push_back({flash2, 6, 17, kMid, kMid, kMid, kMid, 0.5f, 0.2f, 1, 0, 180, 0, true});
    above.tracks.push_back({flame, 0, 15, kMid, kMid, kMid, kMid - 24, 0.8f, 0.5f, 1, 0, 220, 0, true});

    // The gem moves towards +x (or +y): the smear trails on the other side, the flame's tip pointing back.
    AnimSegment across{"smear horizontal", {}};
    across.tracks.push_back(
        {blur, 0, 11, kMid - 40, kMid, kMid - 64, kMid, 1.6f, 1.2f, 0.45f, 0, 200, 0, true});
    across.tracks.push_back(
        {flame, 0, 9, kMid - 24, kMid, kMid - 48, kMid, 0.6f, 0.4f, 1, -kTurn / 4, 200, 0, true});
    AnimSegment down{"smear vertical", {}};
    down.tracks.push_back(
        {blur, 0, 11, kMid, kMid - 40, kMid, kMid - 64, 1.6f, 1.2f, 0.45f, kTurn / 4, 200, 0, true});
    down.tracks.push_back({flame, 0, 9, kMid, kMid - 24, kMid, kMid - 48, 0.6f, 0.4f, 1, 0, 200, 0, true});
    return pictures.Write({below, above, across, down});
}

// A flame gem goes off (drawn centred on the blast at twice this size): a fiery flash and a ring of
// fire racing out over the gems around it.
std::string MakeFlameExplosionAnimation(const std::string& name, const std::vector<std::string>& images,
                                        int art) {
    constexpr float kMid = 128;
    AnimPictures pictures(name, images, art, 256, 256);
    const int glow = pictures.Find("_LAYER_1"), ring = pictures.Find("_DIVURADAZEXPLODE");
    AnimSegment blast{"explode", {}};
    blast.tracks.push_back({glow, 0, 17, kMid, kMid, kMid, kMid, 0.2f, 1.0f, 1, 0, 255, 0, true});
    blast.tracks.push_back({ring, 0, 23, kMid, kMid, kMid, kMid, 0.15f, 0.9f, 1, 0, 255, 0, true});
    return pictures.Write({blast});
}

// A how-to-play picture (QIVANIM_HELP_<X>): its bounding rectangle is the size of its main picture
// (IMAGE_HELP_<X>_<X>, else the first image), which breathes gently in its middle.
std::string MakeHelpAnimation(const std::string& name, const std::vector<std::string>& images, int art) {
    const std::string stem = name.substr(std::string("QIVANIM_HELP_").size());
    const std::string wanted = "IMAGE_HELP_" + stem + "_" + stem;
    std::string main = images.empty() ? std::string("IMAGE_SPARKLET") : images.front();
    for (const std::string& id : images)
        if (id == wanted) main = id;
    int w, h;
    PictureSize1200(main, &w, &h);
    QanFile file = AnimationOfSize(w, h);
    file.images.push_back({RelativeImagePath(ContentPath(name), main, art), -1, -1, Matrix3()});
    constexpr int kFrames = 60;
    for (int f = 0; f < kFrames; f++) {
        QanFrame frame;
        if (f == 0) {
            QanAddition add;
            add.objectNum = 0;
            add.resNum = 0;
            frame.additions.push_back(add);
        }
        const float s = 0.96f + 0.04f * std::cos(kTurn * float(f) / float(kFrames));
        QanMove move;
        move.objectNum = 0;
        move.transform = Placement(float(w), float(h), float(w) / 2, float(h) / 2, s, s, 0);
        move.color = Color(255, 255, 255, 255);
        frame.moves.push_back(move);
        file.mainSprite.frames.push_back(frame);
    }
    return WriteQan(file);
}

bool StemStarts(const std::string& name, const char* prefix) {
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

bool HasAnimationRecipe(const std::string& name) {
    return StemStarts(name, "QIVANIM_BACKGROUNDS_") || StemStarts(name, "QIVANIM_HELP_") ||
           name == "QIVANIM_DIVURADAZCREATION" || name == "QIVANIM_DIVURADAZEXPLODE";
}

std::string MakeAnimation(const std::string& name, const std::vector<std::string>& images, int art) {
    if (images.empty()) return std::string();
    if (StemStarts(name, "QIVANIM_BACKGROUNDS_")) return MakeBackdropAnimation(name, images, art);
    if (StemStarts(name, "QIVANIM_HELP_")) return MakeHelpAnimation(name, images, art);
    if (name == "QIVANIM_DIVURADAZCREATION") return MakeFlameCreationAnimation(name, images, art);
    if (name == "QIVANIM_DIVURADAZEXPLODE") return MakeFlameExplosionAnimation(name, images, art);
    return std::string();
}

} // namespace Sorvan::Content
