// The music language of PLAY and the voice that plays it: notes, rests and
// commands read into queued notes, and the voice state they change.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vel::services {

inline constexpr int kVoiceQueueSize = 2000;

// Tempo, volume and articulation as the last accent set them.
struct Accent {
    int tempo = 120;
    int volume = 255;
    int articulation = 0;  // 0 normal, 1 legato, 2 staccato
    bool operator==(const Accent&) const = default;
};

// Kept for the whole run; only the music commands change it.
struct VoiceState {
    int octave = 2;          // 0..6
    int defaultLength = 16;  // 4 x the L command's value
    int tempo = 120;         // 32..255
    int volume = 100;        // 1..255
    int articulation = 0;    // 0 normal, 1 legato, 2 staccato
    Accent applied;          // what the voice plays with
};

// A queued note: value 0 is a rest, else 12 x octave + semitone; length is
// the reciprocal of the note's part of a whole note, times 4.
struct QueuedNote {
    int value = 0;
    int length = 0;
    int dots = 0;
    Accent accent;
    bool operator==(const QueuedNote&) const = default;
};

// Reads a music string, appending its notes; characters that are no element
// are skipped.
void ParseMusic(VoiceState& voice, std::string_view music, std::vector<QueuedNote>& notes);

// How long a note lasts and how much of it sounds, in frames of the rate.
struct NoteTiming {
    long frames = 0;
    long sounding = 0;
};
NoteTiming TimeNote(const QueuedNote& note, int rate);

// The frequency of a note value (value 45, A of the fourth octave, is 440 Hz).
double NoteFrequency(int value);

}  // namespace vel::services
