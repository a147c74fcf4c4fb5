#include "content/ContentAudio.h"

#include "platform/os/ChildProcess.h"
#include "tools/modwriter/ModuleWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Sorvan::Content {

namespace {

constexpr double kPi = 3.14159265358979323846;

void Put16(std::string& s, uint32_t v) {
    s += char(v & 255);
    s += char((v >> 8) & 255);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
uint32_t Get32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t Get16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// The number at the end of a name ("SOUND_COMBO_3" is 3), 1 when none.
int SeriesIndex(const std::string& name) {
    size_t end = name.size(), start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        start--;
    return start == end ? 1 : std::atoi(name.c_str() + start);
}

} // namespace

std::string WavFile(const std::vector<int16_t>& samples, int rate) {
    std::string s = "RIFF";
    uint32_t bytes = uint32_t(samples.size() * 2);
    Put32(s, 36 + bytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, uint32_t(rate));
    Put32(s, uint32_t(rate) * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, bytes);
    for (int16_t v : samples)
        Put16(s, uint16_t(v));
    return s;
}

std::string SynthesiseSound(const SoundRecipe& recipe, const std::string& name, uint32_t seed) {
    int count = kSoundRate * std::max(recipe.milliseconds, 20) / 1000;
    double base = recipe.pitch * std::pow(2.0, double(SeriesIndex(name) - 1) * 2.0 / 12.0);
    std::vector<int16_t> out(static_cast<size_t>(count), 0);
    uint32_t noise = seed | 1;
    double phase = 0, phase2 = 0;
    for (int i = 0; i < count; i++) {
        double t = double(i) / kSoundRate, u = double(i) / count;
        noise = noise * 1664525u + 1013904223u;
        double white = double(noise >> 8) / double(1 << 23) - 1.0;
        double v = 0, f = base;
        switch (recipe.tone) {
        case Tone::Click:
            v = std::sin(phase) * std::exp(-u * 12) + white * 0.2 * std::exp(-u * 40);
            break;
        case Tone::Chime:
            v = (std::sin(phase) + 0.5 * std::sin(phase2)) * std::exp(-u * 4) * 0.7;
            break;
        case Tone::Blast:
            v = white * std::exp(-u * 5) * (0.6 + 0.4 * std::sin(phase));
            f = base * (1 - 0.5 * u);
            break;
        case Tone::Rise:
            f = base * (1 + u);
            v = std::sin(phase) * std::min(1.0, (1 - u) * 4) * 0.8;
            break;
        case Tone::Whoosh:
            v = white * std::sin(kPi * u) * 0.6 * (0.5 + 0.5 * std::sin(phase));
            f = base * (0.5 + u);
            break;
        case Tone::Coin:
            f = u < 0.25 ? base : base * 1.5;
            v = (std::sin(phase) > 0 ? 0.5 : -0.5) * std::exp(-u * 3);
            break;
        case Tone::Buzz:
            v = (std::fmod(phase, 2 * kPi) < kPi ? 0.6 : -0.6) * std::min(1.0, (1 - u) * 6);
            break;
        case Tone::Voice:
            break;
        }
        phase += 2 * kPi * f / kSoundRate;
        phase2 += 2 * kPi * f * 2.01 / kSoundRate;
        // Short fades keep the ends from clicking.
        double edge = std::min(1.0, std::min(t * 400, (double(count - i) / kSoundRate) * 400));
        out[size_t(i)] = int16_t(std::lround(std::clamp(v * edge, -1.0, 1.0) * 30000));
    }
    return WavFile(out, kSoundRate);
}

std::string FindSpeechProgram() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::stringstream in(dirs);
    std::string dir;
    while (std::getline(in, dir, ':')) {
        if (dir.empty() || dir[0] != '/') continue;
        std::string candidate = dir + "/espeak-ng";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

bool ReadWav(const std::string& wav, std::vector<int16_t>* samples, int* rate) {
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return false;
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= wav.size()) {
        std::string id = wav.substr(at, 4);
        uint32_t size = Get32(wav, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && body + 16 <= wav.size()) {
            if (Get16(wav, body) != 1 || Get16(wav, body + 2) != 1 || Get16(wav, body + 14) != 16)
                return false;
            *rate = int(Get32(wav, body + 4));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return false;
            // A size past the end (a stream's placeholder) means: up to the end.
            size_t end = size > wav.size() - body ? wav.size() : body + size;
            size_t n = (end - body) / 2;
            samples->resize(n);
            for (size_t i = 0; i < n; i++)
                (*samples)[i] = int16_t(Get16(wav, body + i * 2));
            return true;
        }
        if (size > wav.size() - body) return false;
        at = body + size + (size & 1);
    }
    return false;
}

bool SpeakWords(const std::string& program, const std::string& words, const std::string& scratchFile,
                std::string* wav, std::string* error) {
    std::remove(scratchFile.c_str());
    Platform::ChildProcess child;
    if (!child.Start({program, "-v", "en-us", "-s", "160", "-p", "45", "-a", "120", "--stdout", words},
                     scratchFile)) {
        *error = "cannot start " + program;
        return false;
    }
    if (!child.Wait(std::chrono::seconds(30)) || child.Status() != 0) {
        *error = program + " failed on \"" + words + "\"";
        return false;
    }
    std::ifstream in(scratchFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(scratchFile.c_str());
    std::vector<int16_t> samples;
    int rate = 0;
    if (!ReadWav(bytes, &samples, &rate) || samples.empty() || rate <= 0) {
        *error = program + " gave no WAV for \"" + words + "\"";
        return false;
    }
    // Speech keeps its words at half the rate, and the set stays small.
    if (rate == 2 * kVoiceRate) {
        for (size_t i = 0; i + 1 < samples.size(); i += 2)
            samples[i / 2] = int16_t((int(samples[i]) + int(samples[i + 1])) / 2);
        samples.resize(samples.size() / 2);
        rate = kVoiceRate;
    }
    int peak = 1;
    for (int16_t v : samples)
        peak = std::max(peak, std::abs(int(v)));
    double gain = kVoicePeak * 32767.0 / peak;
    for (int16_t& v : samples)
        v = int16_t(std::lround(std::clamp(double(v) * gain, -32767.0, 32767.0)));
    *wav = WavFile(samples, rate);
    return true;
}

std::vector<Song> MakeSongs() {
    using namespace Sorvan::Tools;
    struct Plan {
        const char* name;
        const char* file;
        int root; // note number of the key
        int tempo;
        bool minor;
    };
    static const Plan plans[] = {
        {"LoadingScreen", "music\\loading.mod", 25, 110, false},
        {"MainMenu", "music\\mainmenu.mod", 22, 100, true},
        {"Zarn", "music\\zarn.mod", 27, 128, true},
        {"Zarn_end", "music\\zarn_end.mod", 20, 90, false},
    };
    std::vector<Song> songs;
    for (const Plan& plan : plans) {
        ModuleDescription m;
        m.title = plan.name;
        m.channels = 4;
        ModSample lead{"triangle", 512, 32, 48, 100, true, "lead"};
        ModSample bass{"square", 512, 64, 40, 70, true, "bass"};
        ModSample pad{"sine", 1024, 64, 32, 100, true, "pad"};
        ModSample hat{"noise", 600, 32, 24, 60, false, "hat"};
        m.samples = {lead, bass, pad, hat};
        const int major[] = {0, 4, 7, 12, 7, 4, 9, 5}, minor[] = {0, 3, 7, 12, 10, 7, 3, 5};
        const int* steps = plan.minor ? minor : major;
        for (int p = 0; p < 2; p++) {
            int pattern = m.AddPattern();
            m.SetSpeed(pattern, 0, 6);
            m.SetTempo(pattern, 0, plan.tempo);
            for (int row = 0; row < 64; row++) {
                int bar = row / 16;
                int chord = steps[(bar + p * 4) % 8];
                if (row % 4 == 0) {
                    ModCell& c = m.Cell(pattern, row, 0);
                    c.note = plan.root + 12 + chord + steps[(row / 4) % 8] % 12;
                    c.instrument = 1;
                }
                if (row % 8 == 0) {
                    ModCell& c = m.Cell(pattern, row, 1);
                    c.note = plan.root + chord;
                    c.instrument = 2;
                }
                if (row % 16 == 0) {
                    ModCell& c = m.Cell(pattern, row, 2);
                    c.note = plan.root + 12 + chord;
                    c.instrument = 3;
                }
                if (row % 4 == 2) {
                    ModCell& c = m.Cell(pattern, row, 3);
                    c.note = plan.root + 24;
                    c.instrument = 4;
                }
            }
        }
        m.order = {0, 1};
        songs.push_back({plan.name, plan.file, WriteModule(m)});
    }
    return songs;
}

std::string MusicXml(const std::vector<Song>& songs) {
    std::string x = "<?xml version=\"1.0\"?>\n<Music>\n  <DefaultEvents>\n"
                    "    <Event Name=\"Play\" Volume=\"1\" Offset=\"0\"/>\n"
                    "    <Event Name=\"FadeOut\" Volume=\"0\"/>\n"
                    "    <Event Name=\"Switch\" Volume=\"1\" RowSync=\"1,17,33,49\"/>\n"
                    "    <Event Name=\"Break\" Volume=\"1\" Tracks=\"1-2\" RowSync=\"1,33\"/>\n"
                    "    <Event Name=\"GameOver\" Volume=\"0\"/>\n"
                    "  </DefaultEvents>\n";
    for (const Song& s : songs)
        x += "  <Song Name=\"" + s.name + "\" File=\"" + s.file + "\"" +
             (s.name == "Zarn_end" ? " NoLoop=\"1\"" : "") + "/>\n";
    x += "</Music>\n";
    return x;
}

} // namespace Sorvan::Content
