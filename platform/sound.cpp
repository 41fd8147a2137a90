#include "platform/sound.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

namespace vel::platform {

namespace {

// ALSA's library reports a missing card on stderr; we answer it by writing
// to a file instead, so its messages are not wanted.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public SoundOutput {
  public:
    explicit AlsaOutput(snd_pcm_t* pcm) : pcm_(pcm) {}
    // The end of the run discards what is still queued, so nothing is waited for.
    ~AlsaOutput() override {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }
    bool Write(const int16_t* frames, size_t count) override {
        while (count > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames, count);
            if (n < 0) n = snd_pcm_recover(pcm_, int(n), 1);
            if (n < 0) return false;
            frames += n;
            count -= size_t(n);
        }
        return true;
    }
    bool Paced() const override { return true; }
    void Drop() override {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

  private:
    snd_pcm_t* pcm_;
};

class WavOutput final : public SoundOutput {
  public:
    explicit WavOutput(SNDFILE* f) : file_(f) {}
    ~WavOutput() override { sf_close(file_); }
    bool Write(const int16_t* frames, size_t count) override {
        return sf_write_short(file_, frames, sf_count_t(count)) == sf_count_t(count);
    }
    bool Paced() const override { return false; }

  private:
    SNDFILE* file_;
};

class NoOutput final : public SoundOutput {
  public:
    bool Write(const int16_t*, size_t) override { return true; }
    bool Paced() const override { return false; }
};

}  // namespace

std::unique_ptr<SoundOutput> OpenAudioDevice() {
    snd_lib_error_set_handler(QuietAlsa);
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a busy device is answered at once.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (snd_pcm_nonblock(pcm, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           kSampleRate, 1, 100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaOutput>(pcm);
}

std::unique_ptr<SoundOutput> OpenWavFile(const std::string& path, std::string& error) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::make_unique<WavOutput>(f);
}

std::unique_ptr<SoundOutput> OpenNoSound() {
    return std::make_unique<NoOutput>();
}

}  // namespace vel::platform
