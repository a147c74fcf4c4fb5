#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes small tracker modules from a description: synthesised samples and pattern rows with note,
// instrument, volume and the speed and tempo commands. Four or eight channels give a ProTracker
// ".mod", any other count (1..32) an ".xm". Notes are named the ProTracker way: "C-2" plays a
// sample at 8363 Hz, one octave up doubles it.
namespace Sorvan::Tools {

struct ModSample {
    std::string wave = "square"; // sine, square, saw, triangle, noise, silence
    int length = 256;            // frames
    int period = 32;             // frames per cycle of the wave
    int volume = 64;             // 0..64
    int amplitude = 100;         // peak of the 8-bit signed wave
    bool loop = true;            // the whole sample repeats
    std::string name;
};

struct ModCell {
    int note = 0;       // 0: none; else octave * 12 + semitone + 1 ("C-0" is 1)
    int instrument = 0; // 1-based sample number, 0: none
    int volume = -1;    // 0..64, -1: none
    int effect = 0;     // raw effect and parameter (0 0: none)
    int param = 0;
};

struct ModPattern {
    // rows[row][channel]; rows is 64 long in a ".mod".
    std::vector<std::vector<ModCell>> rows;
};

struct ModuleDescription {
    std::string title = "module";
    int channels = 4;
    int rowsPerPattern = 64;
    std::vector<ModSample> samples;
    std::vector<ModPattern> patterns;
    std::vector<int> order;

    // An empty pattern with the description's channels and rows; returns its index.
    int AddPattern();
    ModCell& Cell(int pattern, int row, int channel);
    // Speed (ticks per row, 1..31) and tempo (32..255) commands on the first free cell of the row.
    bool SetSpeed(int pattern, int row, int speed);
    bool SetTempo(int pattern, int row, int tempo);
};

// "C-2", "C#3", "---" (0).
int NoteFromName(const std::string& name);

// The bytes of the module; an empty vector when the description cannot be written (and the
// reason in error).
std::vector<uint8_t> WriteModule(const ModuleDescription& module, std::string* error = nullptr);
bool WritesXM(const ModuleDescription& module);

// The text form read by the sorvan-modwriter tool, one statement a line ('#' starts a comment):
//   title NAME | channels N | rows N
//   sample WAVE [length=N] [period=N] [volume=N] [amplitude=N] [loop|noloop]
//   pattern             (starts the next pattern)
//   row R CH NOTE [INSTRUMENT] [vVOLUME]     (NOTE "---" for none)
//   speed R N | tempo R N                    (in the current pattern)
//   order P P P ...
bool ParseModuleDescription(const std::string& text, ModuleDescription& module, std::string& error);

} // namespace Sorvan::Tools
