#pragma once
#include "content/ContentRecipes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan::Content {

constexpr int kSoundRate = 22050;
constexpr int kVoiceRate = 11025;
// Peak every voice is levelled to, of full scale.
constexpr double kVoicePeak = 0.8;

// A 16-bit mono WAV file of the samples.
std::string WavFile(const std::vector<int16_t>& samples, int rate);

// The sound of an id, synthesised: a 16-bit mono WAV. Numbered series (combo, speed match, multiplier)
// rise by two semitones a step.
std::string SynthesiseSound(const SoundRecipe& recipe, const std::string& name, uint32_t seed);

// The full path of the speech synthesiser, empty when it is not installed.
std::string FindSpeechProgram();
// Spoken words: the synthesiser is started with an argument vector (fixed voice, speed and pitch) and
// its WAV on standard output, whose sizes are placeholders, is read back through a scratch file; the
// samples are halved to kVoiceRate, levelled to kVoicePeak and written under a correct header. False with a
// message.
bool SpeakWords(const std::string& program, const std::string& words, const std::string& scratchFile,
                std::string* wav, std::string* error);

// A WAV's 16-bit samples and rate; false when it is not a 16-bit PCM WAV.
bool ReadWav(const std::string& wav, std::vector<int16_t>* samples, int* rate);

// The songs of properties\music.xml: file name and module bytes.
struct Song {
    std::string name, file;
    std::vector<uint8_t> module;
};
std::vector<Song> MakeSongs();
std::string MusicXml(const std::vector<Song>& songs);

} // namespace Sorvan::Content
