// Sound: PLAY queues music on the voice, which plays it in the background;
// TONE sounds one tone and waits; ISMUSIC tells whether notes are queued.
#pragma once

#include <span>
#include <string>

#include "exec/builtins.h"

namespace vel {
struct Runtime;
class StatementTable;
}  // namespace vel

namespace vel::services {

// Where the sound goes: the audio device (a WAV file when there is none),
// a WAV file, or nowhere. Set before the first sound of the run.
struct SoundDestination {
    enum Kind { Device, File, Off } kind = Device;
    std::string file;  // the WAV file (File; for Device the fallback, empty: PROGRAM.WAV)
};
// The command line's choice wins over config.dat's (SOUNDFILE, NOMUSIC).
void SetSoundDestination(SoundDestination destination);
void SetConfiguredSound(const std::string& file, bool off);

// PLAY's music string queued on the voice (ignored when fewer than 5 places
// are left), and StopMusic: the queue discarded, the output closed.
void PlayMusic(Runtime& rt, std::string_view music);
void StopMusic(Runtime& rt);
// Notes queued or sounding.
int QueuedNotes();
// One tone of f Hz (at least 36) for `ticks` system timer ticks; returns when it is over.
void Tone(Runtime& rt, int frequency, int ticks);

// PLAY (186), TONE and ISMUSIC, and StopMusic at the end of the run.
void RegisterSoundStatements(Runtime& rt);
std::span<const RoutineRow> SoundRoutines();

}  // namespace vel::services
