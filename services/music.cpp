/*
 * Turns music strings into queued notes and works out how long and at what pitch a queued note
 * sounds. ParseMusic moves a cursor over the text, and each command letter either changes the
 * caller's VoiceState or appends to the note list. Because that state belongs to the caller,
 * octave, default length and tempo carry over from one string to the next. A note carries a copy
 * of the accent applied when it was read, so later commands leave it alone, and TimeNote needs no
 * voice state.
 */
#include "services/music.h"

#include <algorithm>
#include <cmath>

namespace vel::services {

namespace {

class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool AtEnd() const { return pos_ >= s_.size(); }
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
    char Next() { return AtEnd() ? '\0' : s_[pos_++]; }
    void SkipBlanks() {
        while (Peek() == ' ') ++pos_;
    }
    bool Digit() const { return Peek() >= '0' && Peek() <= '9'; }
    // Decimal digits; none read 0. Kept from overflowing on long runs of digits.
    int Number() {
        // The value sticks at 100000, above the limits the commands test, so an endless number is
        // handled as out of range.
        long n = 0;
        while (Digit()) n = std::min(n * 10 + (Next() - '0'), 100000L);
        return int(n);
    }

  private:
    std::string_view s_;
    size_t pos_ = 0;
};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Notes take their accent from v.applied, so a changed setting is heard only after this call.
// ParseMusic makes it at the start of a string and after T and M.
void ApplyAccent(VoiceState& v) {
    v.applied = Accent{v.tempo, v.volume, v.articulation};
}

constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A..G

void ReadNote(VoiceState& v, Reader& r, char letter, std::vector<QueuedNote>& notes) {
    int semitone = kSemitones[letter - 'A'];
    char sign = r.Peek();
    if (sign == '#' || sign == '+' || sign == '-') {
        // The sign is consumed even where it does not count: "E#" queues a plain E.
        r.Next();
        // The sign counts only where the scale has the neighbouring semitone.
        if (sign != '-' &&
            (letter == 'A' || letter == 'C' || letter == 'D' || letter == 'F' || letter == 'G'))
            ++semitone;
        if (sign == '-' &&
            (letter == 'A' || letter == 'B' || letter == 'D' || letter == 'E' || letter == 'G'))
            --semitone;
    }
    int length = v.defaultLength;
    if (r.Digit()) length = 4 * std::min(r.Number(), 64);
    int dots = 0;
    while (r.Peek() == '.') {
        r.Next();
        ++dots;
    }
    notes.push_back({12 * v.octave + semitone, length, dots, v.applied});
}

}  // namespace

void ParseMusic(VoiceState& v, std::string_view music, std::vector<QueuedNote>& notes) {
    ApplyAccent(v);
    Reader r(music);
    r.SkipBlanks();
    while (!r.AtEnd()) {
        char c = Upper(r.Next());
        switch (c) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': ReadNote(v, r, c, notes); break;
            case 'P': {
                int length = v.defaultLength;
                if (r.Digit()) {
                    int n = r.Number();
                    length = n <= 0 || n > 64 ? 1 : n;
                }
                notes.push_back({0, length, 0, v.applied});
                break;
            }
            case 'L': {
                int n = r.Number();
                v.defaultLength = 4 * (n < 0 || n > 64 ? 1 : n);
                break;
            }
            case 'O': {
                int n = r.Number();
                // Octaves 1 to 7 are stored as 0 to 6: "O4A" gives 12 * 3 + 9 = 45. A missing or
                // out-of-range number selects octave 2.
                v.octave = (n < 1 || n > 7 ? 2 : n) - 1;
                break;
            }
            case '<': v.octave = std::max(v.octave - 1, 0); break;
            case '>': v.octave = std::min(v.octave + 1, 6); break;
            case 'T':
                v.tempo = std::clamp(r.Number(), 32, 255);
                ApplyAccent(v);
                break;
            case 'V': {
                int n = r.Number();
                // Not applied here: the new volume waits for the next T, M or music string.
                v.volume = n < 1 || n > 255 ? 100 : n;
                break;
            }
            case 'M': {
                char kind = Upper(r.Next());
                if (kind == 'L') v.articulation = 1;
                if (kind == 'N') v.articulation = 0;
                if (kind == 'S') v.articulation = 2;
                ApplyAccent(v);
                break;
            }
            default: break;
        }
        r.SkipBlanks();
    }
}

NoteTiming TimeNote(const QueuedNote& note, int rate) {
    if (note.length <= 0) return {};
    // Tempo counts quarter notes a minute; each dot adds half the last part.
    double seconds = 240.0 / (double(note.length) * note.accent.tempo);
    // The factor is 1 without dots, 1.5 with one and 1.75 with two.
    seconds *= 2.0 - std::ldexp(1.0, -note.dots);
    long frames = std::lround(seconds * rate);
    // Of 4000 frames, legato sounds 4000, normal 3500 and staccato 3000; the remainder is silence
    // before the next note.
    double part = note.accent.articulation == 1   ? 1.0
                  : note.accent.articulation == 2 ? 0.75
                                                  : 0.875;
    return {frames, note.value == 0 ? 0 : std::lround(double(frames) * part)};
}

double NoteFrequency(int value) {
    // Twelve steps double the frequency, so value 57 gives 880 Hz.
    return 440.0 * std::exp2((value - 45) / 12.0);
}

}  // namespace vel::services
