// The music language: the notes a string queues and the voice state it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/music.h"

namespace vel::services {
namespace {

struct Note {
    int value, length, dots;
};

struct MusicCase {
    const char* music;
    std::vector<Note> notes;
};

std::vector<Note> Parse(VoiceState& v, const std::string& music) {
    std::vector<QueuedNote> queued;
    ParseMusic(v, music, queued);
    std::vector<Note> out;
    for (const QueuedNote& q : queued) out.push_back({q.value, q.length, q.dots});
    return out;
}

TEST(Music, NotesRestsAndCommands) {
    const MusicCase cases[] = {
        {"O4 C D E", {{36, 16, 0}, {38, 16, 0}, {40, 16, 0}}},
        {"c8.", {{24, 32, 1}}},
        {"C8..", {{24, 32, 2}}},
        {"B#", {{35, 16, 0}}},  // no semitone above B in the scale
        {"C# D+ E- F- A- B-",
         {{25, 16, 0}, {27, 16, 0}, {27, 16, 0}, {29, 16, 0}, {32, 16, 0}, {34, 16, 0}}},
        {"O3 > C", {{36, 16, 0}}},
        {"O1 < C", {{0, 16, 0}}},   // octave 0: C is the value of a rest
        {"O7 > C", {{72, 16, 0}}},  // not above octave 6
        {"P", {{0, 16, 0}}},
        {"P4 P0 P65", {{0, 4, 0}, {0, 1, 0}, {0, 1, 0}}},
        {"L0 C", {{24, 0, 0}}},
        {"L2 C L65 C L C", {{24, 8, 0}, {24, 4, 0}, {24, 0, 0}}},
        {"C99", {{24, 256, 0}}},  // the number is cut to 64
        {"O C O9 C", {{12, 16, 0}, {12, 16, 0}}},
        {"  C  ,;X!  D", {{24, 16, 0}, {26, 16, 0}}},  // no element: skipped
        {"", {}},
    };
    for (const MusicCase& c : cases) {
        VoiceState v;
        std::vector<Note> got = Parse(v, c.music);
        ASSERT_EQ(got.size(), c.notes.size()) << c.music;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].value, c.notes[i].value) << c.music << " note " << i;
            EXPECT_EQ(got[i].length, c.notes[i].length) << c.music << " note " << i;
            EXPECT_EQ(got[i].dots, c.notes[i].dots) << c.music << " note " << i;
        }
    }
}

TEST(Music, AccentCommands) {
    struct Case {
        const char* music;
        int tempo, volume, articulation;
    };
    const Case cases[] = {
        {"T10", 32, 100, 0},    {"T300", 255, 100, 0},  {"T", 32, 100, 0},   {"V0", 120, 100, 0},
        {"V", 120, 100, 0},     {"V40", 120, 40, 0},    {"MS", 120, 100, 2}, {"ML", 120, 100, 1},
        {"ml mn", 120, 100, 0}, {"ML MX", 120, 100, 1},
    };
    for (const Case& c : cases) {
        VoiceState v;
        Parse(v, c.music);
        EXPECT_EQ(v.tempo, c.tempo) << c.music;
        EXPECT_EQ(v.volume, c.volume) << c.music;
        EXPECT_EQ(v.articulation, c.articulation) << c.music;
    }
}

// The volume counts from the next accent on; tempo and articulation at once.
TEST(Music, NotesCarryTheAccentInForce) {
    VoiceState v;
    std::vector<QueuedNote> q;
    ParseMusic(v, "C V50 C T200 C MS C", q);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].accent, (Accent{120, 100, 0}));
    EXPECT_EQ(q[1].accent, (Accent{120, 100, 0}));
    EXPECT_EQ(q[2].accent, (Accent{200, 50, 0}));
    EXPECT_EQ(q[3].accent, (Accent{200, 50, 2}));
    // The state stays for the next string.
    q.clear();
    ParseMusic(v, "C", q);
    EXPECT_EQ(q[0].value, 24 + 12 * 0);
    EXPECT_EQ(q[0].accent, (Accent{200, 50, 2}));
}

TEST(Music, Timing) {
    struct Case {
        QueuedNote note;
        long frames, sounding;
    };
    const Case cases[] = {
        {{45, 4, 0, {120, 100, 0}}, 5000, 4375},  // a quarter at 120: half a second
        {{45, 4, 1, {120, 100, 1}}, 7500, 7500},  // dotted, legato
        {{45, 8, 2, {240, 100, 2}}, 2188, 1641},  // double-dotted eighth, staccato
        {{0, 16, 0, {120, 100, 0}}, 1250, 0},     // a rest sounds nothing
        {{45, 0, 0, {120, 100, 0}}, 0, 0},        // length 0 lasts nothing
    };
    for (const Case& c : cases) {
        NoteTiming t = TimeNote(c.note, 10000);
        EXPECT_EQ(t.frames, c.frames) << c.note.length;
        EXPECT_EQ(t.sounding, c.sounding) << c.note.length;
    }
    EXPECT_DOUBLE_EQ(NoteFrequency(45), 440.0);
    EXPECT_DOUBLE_EQ(NoteFrequency(57), 880.0);
}

}  // namespace
}  // namespace vel::services
