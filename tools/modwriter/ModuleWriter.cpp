#include "tools/modwriter/ModuleWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace Sorvan::Tools {

namespace {

// ProTracker periods of octaves 1..3 (finetune 0).
const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

int PeriodOf(int note) {
    int index = note - 1 - 12; // octave 1 first
    if (index >= 0 && index < 36) return kPeriods[index];
    return static_cast<int>(std::lround(428.0 * std::pow(2.0, -(index - 12) / 12.0)));
}

std::vector<int8_t> Synthesise(const ModSample& s) {
    std::vector<int8_t> out(static_cast<size_t>(std::max(s.length, 0)));
    uint32_t noise = 0x12345678;
    int period = std::max(s.period, 2);
    for (size_t i = 0; i < out.size(); ++i) {
        double phase = static_cast<double>(i % static_cast<size_t>(period)) / period;
        double v = 0;
        if (s.wave == "sine")
            v = std::sin(2 * M_PI * phase);
        else if (s.wave == "square")
            v = phase < 0.5 ? 1 : -1;
        else if (s.wave == "saw")
            v = 2 * phase - 1;
        else if (s.wave == "triangle")
            v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        else if (s.wave == "noise") {
            noise = noise * 1664525u + 1013904223u;
            v = static_cast<double>(noise >> 24) / 127.5 - 1;
        }
        out[i] = static_cast<int8_t>(std::clamp<long>(std::lround(v * s.amplitude), -128, 127));
    }
    return out;
}

void Put8(std::vector<uint8_t>& b, int v) {
    b.push_back(static_cast<uint8_t>(v));
}
void Put16BE(std::vector<uint8_t>& b, int v) {
    Put8(b, v >> 8);
    Put8(b, v);
}
void Put16LE(std::vector<uint8_t>& b, int v) {
    Put8(b, v);
    Put8(b, v >> 8);
}
void Put32LE(std::vector<uint8_t>& b, uint32_t v) {
    Put16LE(b, static_cast<int>(v & 0xFFFF));
    Put16LE(b, static_cast<int>(v >> 16));
}
void PutText(std::vector<uint8_t>& b, const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        Put8(b, i < s.size() ? s[i] : 0);
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool Check(const ModuleDescription& m, std::string* error) {
    if (m.channels < 1 || m.channels > 32) return Fail(error, "channels must be 1..32");
    if (m.samples.empty() || m.samples.size() > (WritesXM(m) ? 128u : 31u))
        return Fail(error, "sample count");
    if (m.patterns.empty() || m.order.empty() || m.order.size() > 128)
        return Fail(error, "patterns and order");
    for (int p : m.order)
        if (p < 0 || p >= static_cast<int>(m.patterns.size()))
            return Fail(error, "order names a missing pattern");
    for (const ModPattern& p : m.patterns) {
        if (!WritesXM(m) && p.rows.size() != 64) return Fail(error, "a .mod pattern has 64 rows");
        for (const auto& row : p.rows)
            if (static_cast<int>(row.size()) != m.channels)
                return Fail(error, "a row has the wrong channel count");
    }
    for (const ModSample& s : m.samples)
        if (s.length < 2 || s.length > 131070 || s.length % 2)
            return Fail(error, "sample length must be even, 2..131070");
    return true;
}

std::vector<uint8_t> WriteMod(const ModuleDescription& m) {
    std::vector<uint8_t> b;
    PutText(b, m.title, 20);
    for (size_t i = 0; i < 31; ++i) {
        if (i < m.samples.size()) {
            const ModSample& s = m.samples[i];
            PutText(b, s.name, 22);
            Put16BE(b, s.length / 2);
            Put8(b, 0);
            Put8(b, std::clamp(s.volume, 0, 64));
            Put16BE(b, 0);
            Put16BE(b, s.loop ? s.length / 2 : 1);
        } else {
            PutText(b, "", 22);
            Put16BE(b, 0);
            Put8(b, 0);
            Put8(b, 0);
            Put16BE(b, 0);
            Put16BE(b, 1);
        }
    }
    Put8(b, static_cast<int>(m.order.size()));
    Put8(b, 127);
    int patterns = 0;
    for (size_t i = 0; i < 128; ++i) {
        int p = i < m.order.size() ? m.order[i] : 0;
        Put8(b, p);
        patterns = std::max(patterns, p + 1);
    }
    PutText(b, m.channels == 4 ? "M.K." : "8CHN", 4);
    for (int p = 0; p < patterns; ++p)
        for (const auto& row : m.patterns[static_cast<size_t>(p)].rows)
            for (const ModCell& c : row) {
                int period = c.note ? PeriodOf(c.note) : 0;
                int effect = c.effect, param = c.param;
                if (effect == 0 && param == 0 && c.volume >= 0) {
                    effect = 0xC;
                    param = std::min(c.volume, 64);
                }
                Put8(b, (c.instrument & 0xF0) | ((period >> 8) & 0x0F));
                Put8(b, period & 0xFF);
                Put8(b, ((c.instrument & 0x0F) << 4) | (effect & 0x0F));
                Put8(b, param);
            }
    for (const ModSample& s : m.samples)
        for (int8_t v : Synthesise(s))
            Put8(b, v);
    return b;
}

std::vector<uint8_t> WriteXm(const ModuleDescription& m) {
    std::vector<uint8_t> b;
    PutText(b, "Extended Module: ", 17);
    PutText(b, m.title, 20);
    Put8(b, 0x1A);
    PutText(b, "sorvan-modwriter", 20);
    Put16LE(b, 0x0104);
    Put32LE(b, 276);
    Put16LE(b, static_cast<int>(m.order.size()));
    Put16LE(b, 0);
    Put16LE(b, m.channels);
    Put16LE(b, static_cast<int>(m.patterns.size()));
    Put16LE(b, static_cast<int>(m.samples.size()));
    Put16LE(b, 0); // Amiga frequency table, as the .mod files
    Put16LE(b, 6);
    Put16LE(b, 125);
    for (size_t i = 0; i < 256; ++i)
        Put8(b, i < m.order.size() ? m.order[i] : 0);
    for (const ModPattern& p : m.patterns) {
        Put32LE(b, 9);
        Put8(b, 0);
        Put16LE(b, static_cast<int>(p.rows.size()));
        Put16LE(b, static_cast<int>(p.rows.size()) * m.channels * 5);
        for (const auto& row : p.rows)
            for (const ModCell& c : row) {
                Put8(b, c.note ? std::clamp(c.note + 24, 1, 96) : 0);
                Put8(b, c.instrument);
                Put8(b, c.volume >= 0 ? 0x10 + std::min(c.volume, 64) : 0);
                Put8(b, c.effect);
                Put8(b, c.param);
            }
    }
    for (const ModSample& s : m.samples) {
        Put32LE(b, 263);
        PutText(b, s.name, 22);
        Put8(b, 0);
        Put16LE(b, 1);
        Put32LE(b, 40);
        for (int i = 0; i < 96; ++i)
            Put8(b, 0);
        for (int i = 0; i < 96; ++i)
            Put8(b, 0); // envelopes
        for (int i = 0; i < 16; ++i)
            Put8(b, 0); // envelope settings, vibrato, fadeout
        for (int i = 0; i < 22; ++i)
            Put8(b, 0);
        Put32LE(b, static_cast<uint32_t>(s.length));
        Put32LE(b, 0);
        Put32LE(b, s.loop ? static_cast<uint32_t>(s.length) : 0);
        Put8(b, std::clamp(s.volume, 0, 64));
        Put8(b, 0);
        Put8(b, s.loop ? 1 : 0);
        Put8(b, 128);
        Put8(b, 0);
        Put8(b, 0);
        PutText(b, s.name, 22);
        int8_t previous = 0;
        for (int8_t v : Synthesise(s)) {
            Put8(b, static_cast<int8_t>(v - previous));
            previous = v;
        }
    }
    return b;
}

bool SetCommand(ModuleDescription& m, int pattern, int row, int effect, int param) {
    if (pattern < 0 || pattern >= static_cast<int>(m.patterns.size())) return false;
    auto& rows = m.patterns[static_cast<size_t>(pattern)].rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    for (ModCell& c : rows[static_cast<size_t>(row)])
        if (c.effect == 0 && c.param == 0 && c.volume < 0) {
            c.effect = effect;
            c.param = param;
            return true;
        }
    return false;
}

} // namespace

bool WritesXM(const ModuleDescription& module) {
    return module.channels != 4 && module.channels != 8;
}

int ModuleDescription::AddPattern() {
    ModPattern p;
    p.rows.assign(static_cast<size_t>(rowsPerPattern), std::vector<ModCell>(static_cast<size_t>(channels)));
    patterns.push_back(std::move(p));
    return static_cast<int>(patterns.size()) - 1;
}

ModCell& ModuleDescription::Cell(int pattern, int row, int channel) {
    return patterns.at(static_cast<size_t>(pattern))
        .rows.at(static_cast<size_t>(row))
        .at(static_cast<size_t>(channel));
}

bool ModuleDescription::SetSpeed(int pattern, int row, int speed) {
    return speed >= 1 && speed <= 31 && SetCommand(*this, pattern, row, 0xF, speed);
}

bool ModuleDescription::SetTempo(int pattern, int row, int tempo) {
    return tempo >= 32 && tempo <= 255 && SetCommand(*this, pattern, row, 0xF, tempo);
}

int NoteFromName(const std::string& name) {
    static const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                           "F#", "G-", "G#", "A-", "A#", "B-"};
    if (name.size() != 3 || name == "---") return 0;
    if (name[2] < '0' || name[2] > '7') return -1;
    for (int s = 0; s < 12; ++s)
        if (name.compare(0, 2, kNames[s]) == 0) return (name[2] - '0') * 12 + s + 1;
    return -1;
}

std::vector<uint8_t> WriteModule(const ModuleDescription& module, std::string* error) {
    if (!Check(module, error)) return {};
    return WritesXM(module) ? WriteXm(module) : WriteMod(module);
}

bool ParseModuleDescription(const std::string& text, ModuleDescription& m, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    int pattern = -1;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "title") {
            std::getline(words >> std::ws, m.title);
        } else if (word == "channels") {
            if (!(words >> m.channels) || m.channels < 1 || m.channels > 32) return fail("channels 1..32");
        } else if (word == "rows") {
            if (!(words >> m.rowsPerPattern) || m.rowsPerPattern < 1 || m.rowsPerPattern > 256)
                return fail("rows 1..256");
        } else if (word == "sample") {
            ModSample s;
            if (!(words >> s.wave)) return fail("sample needs a wave");
            std::string opt;
            while (words >> opt) {
                size_t eq = opt.find('=');
                std::string key = opt.substr(0, eq);
                int value = eq == std::string::npos ? 0 : std::atoi(opt.c_str() + eq + 1);
                if (key == "length")
                    s.length = value;
                else if (key == "period")
                    s.period = value;
                else if (key == "volume")
                    s.volume = value;
                else if (key == "amplitude")
                    s.amplitude = value;
                else if (key == "loop")
                    s.loop = true;
                else if (key == "noloop")
                    s.loop = false;
                else
                    return fail("unknown sample option " + key);
            }
            m.samples.push_back(s);
        } else if (word == "pattern") {
            pattern = m.AddPattern();
        } else if (word == "row") {
            int row, channel;
            std::string note;
            if (pattern < 0) return fail("row outside a pattern");
            if (!(words >> row >> channel >> note)) return fail("row R CH NOTE");
            if (row < 0 || row >= m.rowsPerPattern || channel < 0 || channel >= m.channels)
                return fail("row or channel out of range");
            ModCell& c = m.Cell(pattern, row, channel);
            c.note = NoteFromName(note);
            if (c.note < 0) return fail("bad note " + note);
            std::string opt;
            while (words >> opt) {
                if (opt[0] == 'v')
                    c.volume = std::atoi(opt.c_str() + 1);
                else
                    c.instrument = std::atoi(opt.c_str());
            }
        } else if (word == "speed" || word == "tempo") {
            int row, value;
            if (pattern < 0 || !(words >> row >> value)) return fail(word + " R N inside a pattern");
            bool ok = word == "speed" ? m.SetSpeed(pattern, row, value) : m.SetTempo(pattern, row, value);
            if (!ok) return fail(word + " value out of range or no free cell on the row");
        } else if (word == "order") {
            int p;
            while (words >> p)
                m.order.push_back(p);
        } else {
            return fail("unknown statement " + word);
        }
    }
    return true;
}

} // namespace Sorvan::Tools
