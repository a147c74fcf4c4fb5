#include "content/ContentFiles.h"

#include "content/ContentArt.h"
#include "tools/p3d/P3DWriter.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"
#include "tools/qan/QanWriter.h"

#include <cmath>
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
#page{padding:18px 28px}
h1{margin:0 0 8px 0;font-size:34px;color:#FFD966}
#banner{display:none;background:#C0392B;color:#fff;padding:6px 12px;font-size:22px;margin-bottom:8px}
table{border-collapse:collapse;font-size:18px}
td{padding:2px 14px 2px 0}
#bars{display:flex;align-items:flex-end;height:120px;gap:4px;margin:10px 0}
.bar{width:26px;background:#4A90D9}
.bar.speed{background:#E67E22}
#close{position:absolute;right:18px;bottom:12px;color:#FFD966;font-size:20px}
</style></head>
<body data-folder="^" data-query="^">
<div id="page">
<div id="banner">NEW HIGH SCORE!</div>
<h1 id="score"></h1>
<div id="bars"></div>
<table id="facts"></table>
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
  var tr = document.createElement("tr"), a = document.createElement("td"), b = document.createElement("td");
  a.textContent = label; b.textContent = value; tr.appendChild(a); tr.appendChild(b);
  document.getElementById("facts").appendChild(tr);
}
document.getElementById("score").textContent = "Score " + (fields.score || "0");
if (fields.high_score === "1") document.getElementById("banner").style.display = "block";
var points = list("points"), speed = list("speed_bonus"), tallest = 1;
points.forEach(function (p, i) { tallest = Math.max(tallest, p + (speed[i] || 0)); });
points.forEach(function (p, i) {
  var bars = document.getElementById("bars");
  var b = document.createElement("div"); b.className = "bar"; b.style.height = Math.round(110 * p / tallest) + "px";
  var s = document.createElement("div"); s.className = "bar speed"; s.style.height = Math.round(110 * (speed[i] || 0) / tallest) + "px";
  bars.appendChild(b); bars.appendChild(s);
});
row("Place", fields.score_place === "0" ? "-" : fields.score_place);
row("Multipliers", fields.multiplier_times || "-");
row("Flame gems", fields.flame_gems); row("Laser gems", fields.laser_gems); row("Hyper gems", fields.hyper_gems);
row("Coins", fields.coins_earned); row("Boosts", fields.boosts_used || "-"); row("XP", fields.xp);
function SetSoundVolume(v) { fields.soundVolume = v; }
function UpdateCoinBalance(n) { row("Coin balance", n); }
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
    // Badge-id order; each level a threshold, Speedy's with the chain length as its second value.
    files.push_back({"properties\\badges.txt", "Inferno:5/25/100/500\r\n"
                                               "Stellar:5/25/100/500\r\n"
                                               "Chromatic:5/25/100/500\r\n"
                                               "Blaster:15/25/35/50\r\n"
                                               "Perfection:2/5/10/20\r\n"
                                               "Speedy:1,5/1,10/1,15/1,20\r\n"
                                               "Ignition:5/25/100/500\r\n"
                                               "Multi:4/6/8/10\r\n"
                                               "Final Frenzy:25000/50000/100000/200000\r\n"
                                               "High Roller:100000/200000/350000/500000\r\n"
                                               "Lucky Streak:50000/75000/100000/125000\r\n"
                                               "100K Club:1/10/50/100\r\n"});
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

std::string MakeAnimation(const std::string& name, const std::vector<std::string>& images, int art) {
    QanFile file;
    file.width = uint16_t(ScaleForArt(1920, art));
    file.height = uint16_t(ScaleForArt(1200, art));
    std::string path = ContentPath(name);
    for (const std::string& id : images)
        file.images.push_back({RelativeImagePath(path, id, art), -1, -1, Matrix3()});
    if (file.images.empty()) file.images.push_back({"", -1, -1, Matrix3()});
    // One picture held still (the backdrops), or the pictures gliding across in turn.
    bool still = name.find("BACKGROUNDS") != std::string::npos;
    int frames = still ? 1 : 60;
    uint32_t seed = SeedOf(name);
    file.mainSprite.name = "main";
    for (int f = 0; f < frames; f++) {
        QanFrame frame;
        for (size_t i = 0; i < file.images.size(); i++) {
            int object = int(i);
            if (f == 0) {
                QanAddition add;
                add.objectNum = object;
                add.resNum = object;
                frame.additions.push_back(add);
            }
            QanMove move;
            move.objectNum = object;
            float t = float(f) / float(frames);
            float x = still ? 0.f
                            : float(ScaleForArt(200, art)) + float(ScaleForArt(80, art)) * float(i % 6) +
                                  float(ScaleForArt(40, art)) * std::sin(6.2831853f * t + float(seed % 7));
            float y = still ? 0.f : float(ScaleForArt(200, art)) + float(ScaleForArt(80, art)) * float(i / 6);
            move.transform.m[0][2] = x;
            move.transform.m[1][2] = y;
            move.color = Color(255, 255, 255, 255);
            frame.moves.push_back(move);
        }
        file.mainSprite.frames.push_back(frame);
    }
    return WriteQan(file);
}

std::string MakeHelpAnimation(const std::string& name, const std::vector<std::string>& images, int art) {
    const std::string stem = name.substr(std::string("QIVANIM_HELP_").size());
    const std::string wanted = "IMAGE_HELP_" + stem + "_" + stem;
    std::string main = images.empty() ? std::string("IMAGE_SPARKLET") : images.front();
    for (const std::string& id : images)
        if (id == wanted) main = id;
    int w = 256, h = 256;
    if (const ImageRecipe* recipe = FindImageRecipe(main)) CelSize1200(*recipe, main, &w, &h);
    // The file's geometry is in pixels of the 1200-line art (its path is under images\1200\); the
    // bounding rectangle is stored in twentieths of a pixel.
    QanFile file;
    file.width = uint16_t(w * 20);
    file.height = uint16_t(h * 20);
    file.images.push_back({RelativeImagePath(ContentPath(name), main, art), -1, -1, Matrix3()});
    file.mainSprite.name = "main";
    constexpr int kFrames = 60;
    for (int f = 0; f < kFrames; f++) {
        QanFrame frame;
        if (f == 0) {
            QanAddition add;
            add.objectNum = 0;
            add.resNum = 0;
            frame.additions.push_back(add);
        }
        const float s = 0.96f + 0.04f * std::cos(6.2831853f * float(f) / float(kFrames));
        QanMove move;
        move.objectNum = 0;
        move.transform.m[0][0] = move.transform.m[1][1] = s;
        move.transform.m[0][2] = float(w) * (1 - s) / 2;
        move.transform.m[1][2] = float(h) * (1 - s) / 2;
        move.color = Color(255, 255, 255, 255);
        frame.moves.push_back(move);
        file.mainSprite.frames.push_back(frame);
    }
    return WriteQan(file);
}

} // namespace Sorvan::Content
