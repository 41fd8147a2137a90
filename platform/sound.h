// The stand-in for the sound driver's output: PCM to the default audio
// device (ALSA), to a WAV file (libsndfile), or nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vel::platform {

inline constexpr int kSampleRate = 22050;

class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Mono 16-bit frames; false when the output failed.
    virtual bool Write(const int16_t* frames, size_t count) = 0;
    // True when Write itself keeps real time (a device); a file or nothing
    // is paced by the caller, so that music lasts as long as it would sound.
    virtual bool Paced() const = 0;
    // Drops what the device still holds (a stop).
    virtual void Drop() {}
};

// The default ALSA device; null when there is none (never waits for one).
std::unique_ptr<SoundOutput> OpenAudioDevice();
// A 16-bit mono WAV file, its header kept current; null when it cannot be made.
std::unique_ptr<SoundOutput> OpenWavFile(const std::string& path, std::string& error);
// Sound that goes nowhere.
std::unique_ptr<SoundOutput> OpenNoSound();

}  // namespace vel::platform
