/*
 * Mixes queued notes and a blocking tone into one stream of 16-bit samples, which a background
 * thread hands to a sound device, a WAV file or a silent output. The interpreter's calls reach one
 * shared Player, whose mutex covers what they share with that thread. PlayMusic and Tone open the
 * output on demand, so the destination must be set before the first of them. PlayMusic parses its
 * string into the queue and returns at once, while Tone waits until its frames are used up. The
 * end hook stops the music and joins the thread.
 */
#include "services/sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "platform/sound.h"
#include "services/music.h"

namespace vel::services {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = platform::kSampleRate;
constexpr size_t kChunk = kRate / 50;  // 20 ms
// The millisecond counter of the old systems moved once per timer tick.
constexpr double kTickSeconds = 65536.0 / 1193180.0;
constexpr long kTimerClock = 1193180;
constexpr int kRamp = kRate / 500;  // 2 ms rise and fall, against clicks

// The voice and the speaker, played by one thread that mixes both.
class Player {
  public:
    // A std::thread destroyed while joinable terminates the process, so the thread is joined here
    // even if the end hook never ran. A second Close finds nothing left to join.
    ~Player() { Close(); }

    void Configure(SoundDestination d) {
        std::lock_guard l(m_);
        destination_ = std::move(d);
    }

    // Opens the output and starts the thread the first time.
    void Open(const Runtime& rt) {
        std::lock_guard l(m_);
        // An open output means the thread runs too. Close joins the thread before it resets out_,
        // so past this line thread_ may be assigned anew.
        if (out_) return;
        std::string error;
        switch (destination_.kind) {
            case SoundDestination::Device:
                out_ = platform::OpenAudioDevice();
                if (!out_) {
                    std::string file =
                        destination_.file.empty()
                            ? (rt.programName.empty() ? "VELRUN" : rt.programName) + ".WAV"
                            : destination_.file;
                    out_ = platform::OpenWavFile(file, error);
                    if (out_)
                        std::fprintf(stderr, "velrun: no audio device; the sound goes to %s\n",
                                     file.c_str());
                }
                break;
            case SoundDestination::File:
                out_ = platform::OpenWavFile(destination_.file, error);
                break;
            case SoundDestination::Off: out_ = platform::OpenNoSound(); break;
        }
        if (!out_) {
            std::fprintf(stderr, "velrun: no sound: %s\n", error.c_str());
            out_ = platform::OpenNoSound();
        }
        quit_ = false;
        thread_ = std::thread([this] { Loop(); });
    }

    // Room is left to the driver: notes beyond the queue's size are refused.
    int Queue(const std::vector<QueuedNote>& notes) {
        std::lock_guard l(m_);
        // The count is taken again before each push, since each note stored uses up a place; the
        // note now sounding counts as well.
        for (const QueuedNote& n : notes)
            if (Count() < kVoiceQueueSize) queue_.push_back(n);
        cv_.notify_all();
        return Count();
    }

    int Queued() {
        std::lock_guard l(m_);
        return Count();
    }

    // Queued notes discarded, the note sounding cut off.
    void Stop() {
        std::lock_guard l(m_);
        queue_.clear();
        noteActive_ = false;
        if (out_) out_->Drop();
    }

    void Tone(double frequency, long frames) {
        std::unique_lock l(m_);
        toneFrequency_ = frequency;
        toneFrames_ = frames;
        tonePhase_ = 0;
        cv_.notify_all();
        // The wait releases m_, which Loop needs for mixing. Testing quit_ lets Close end the wait
        // before the frames are used up.
        toneDone_.wait(l, [&] { return toneFrames_ <= 0 || quit_; });
    }

    void Close() {
        {
            std::lock_guard l(m_);
            quit_ = true;
            queue_.clear();
            noteActive_ = false;
            cv_.notify_all();
            toneDone_.notify_all();
        }
        // Joined outside the lock, because Loop must take m_ once more to see quit_. The output is
        // released after the join, since Loop writes to it through a plain pointer without the
        // lock.
        if (thread_.joinable()) thread_.join();
        out_.reset();
    }

    VoiceState voice;
    bool started = false;

  private:
    int Count() const { return int(queue_.size()) + (noteActive_ ? 1 : 0); }
    bool Busy() const { return !queue_.empty() || noteActive_ || toneFrames_ > 0; }

    double NextVoiceSample() {
        // A note of no frames leaves noteActive_ false, so the loop goes on to the next one within
        // the same sample.
        while (!noteActive_ && !queue_.empty()) {
            note_ = queue_.front();
            queue_.pop_front();
            timing_ = TimeNote(note_, kRate);
            position_ = 0;
            phase_ = 0;
            noteActive_ = timing_.frames > 0;
        }
        if (!noteActive_) return 0;
        double s = 0;
        if (position_ < timing_.sounding) {
            // The distance to the nearer end of the sounding part, 0 at its first and last sample,
            // so the level rises from silence and falls back to it. The frames left after the
            // sounding part are silent.
            long edge = std::min(position_, timing_.sounding - 1 - position_);
            double ramp = edge < kRamp ? double(edge) / kRamp : 1.0;
            s = std::sin(phase_) * ramp * 0.4 * note_.accent.volume / 255.0;
            phase_ += 2 * std::numbers::pi * NoteFrequency(note_.value) / kRate;
            if (phase_ > 2 * std::numbers::pi) phase_ -= 2 * std::numbers::pi;
        }
        if (++position_ >= timing_.frames) noteActive_ = false;
        return s;
    }

    double NextToneSample() {
        if (toneFrames_ <= 0) return 0;
        // The speaker is on or off: a square wave.
        double s = tonePhase_ < 0.5 ? 0.3 : -0.3;
        tonePhase_ += toneFrequency_ / kRate;
        if (tonePhase_ >= 1) tonePhase_ -= 1;
        if (--toneFrames_ == 0) toneDone_.notify_all();
        return s;
    }

    void Loop() {
        std::vector<int16_t> chunk(kChunk);
        Clock::time_point start{};
        long long written = 0;
        bool idle = true;
        for (;;) {
            std::unique_lock l(m_);
            cv_.wait(l, [&] { return quit_ || Busy(); });
            if (quit_) return;
            // After a pause the clock starts afresh. Measured from the old start, the deadlines
            // would lie in the past and an unpaced output would run ahead without sleeping.
            if (idle) {
                start = Clock::now();
                written = 0;
            }
            for (int16_t& f : chunk) {
                double s = NextVoiceSample() + NextToneSample();
                f = int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
            }
            idle = !Busy();
            platform::SoundOutput* out = out_.get();
            // Written without the lock, so Queue, Stop and Queued need not wait while the output
            // takes the samples.
            l.unlock();
            out->Write(chunk.data(), chunk.size());
            // A file or nothing is paced, so the music lasts as it would sound.
            if (!out->Paced()) {
                written += static_cast<long long>(kChunk);
                // Deadlines count from start, so late wake-ups do not add up: after 50 chunks of
                // 20 ms the thread sleeps until about one second past start.
                std::this_thread::sleep_until(start +
                                              std::chrono::microseconds(written * 1000000 / kRate));
            }
        }
    }

    std::mutex m_;
    std::condition_variable cv_, toneDone_;
    SoundDestination destination_;
    std::unique_ptr<platform::SoundOutput> out_;
    std::thread thread_;
    bool quit_ = false;
    std::deque<QueuedNote> queue_;
    bool noteActive_ = false;
    QueuedNote note_;
    NoteTiming timing_;
    long position_ = 0;
    double phase_ = 0;
    double toneFrequency_ = 0;
    long toneFrames_ = 0;
    double tonePhase_ = 0;
};

Player& ThePlayer() {
    static Player player;
    return player;
}

// 186: modifier 1 non-zero plays the string popped, zero stops the music.
int Play(Runtime& rt) {
    if (rt.reg.mod1 != 0) {
        std::string music = PopCharacter(rt);
        PlayMusic(rt, music);
    } else {
        StopMusic(rt);
    }
    return kContinue;
}

void FnTone(Runtime& rt) {
    int16_t ticks = PopInteger(rt);
    int16_t frequency = PopInteger(rt);
    Tone(rt, frequency, ticks);
    PushLogical(rt, 1);
}

void FnIsMusic(Runtime& rt) {
    PushLogical(rt, QueuedNotes() > 0);
}

constexpr RoutineRow kSoundRoutines[] = {{283, FnTone}, {284, FnIsMusic}};

}  // namespace

// Once this is set, SetConfiguredSound changes nothing. If the configured value came first,
// SetSoundDestination overwrites it, so the two may be called in either order.
bool gDestinationGiven = false;

void SetSoundDestination(SoundDestination destination) {
    gDestinationGiven = true;
    ThePlayer().Configure(std::move(destination));
}

void SetConfiguredSound(const std::string& file, bool off) {
    if (gDestinationGiven) return;
    SoundDestination d;
    if (off)
        d.kind = SoundDestination::Off;
    else if (!file.empty())
        d = {SoundDestination::File, file};
    ThePlayer().Configure(std::move(d));
}

void PlayMusic(Runtime& rt, std::string_view music) {
    Player& p = ThePlayer();
    p.Open(rt);
    // Returns before ParseMusic, so a string that is refused leaves the voice state as it was.
    if (kVoiceQueueSize - p.Queued() < 5) return;
    std::vector<QueuedNote> notes;
    ParseMusic(p.voice, music, notes);
    p.Queue(notes);
    p.started = true;
}

void StopMusic(Runtime&) {
    ThePlayer().Stop();
}

int QueuedNotes() {
    return ThePlayer().Queued();
}

void Tone(Runtime& rt, int frequency, int ticks) {
    // A negative count once ran the wait through the whole 16-bit counter
    // (an hour of busy waiting); it sounds nothing now, as 0 does.
    if (ticks <= 0) return;
    Player& p = ThePlayer();
    p.Open(rt);
    // The pitch is one that a whole divisor of the timer clock gives: 440 Hz makes 1193180 / 440 =
    // 2711, which sounds as about 440.13 Hz. The limit of 36 also keeps 0 and negative frequencies
    // out of the division.
    long divisor = kTimerClock / std::max(frequency, 36);
    p.Tone(double(kTimerClock) / double(divisor), std::lround(ticks * kTickSeconds * kRate));
}

void RegisterSoundStatements(Runtime& rt) {
    rt.statements.Register(op::Play, Play);
    rt.builtins.Register(SoundRoutines());
    if (rt.host)
        rt.host->SetEndHook(EndStep::StopSound, [](Runtime& r) {
            StopMusic(r);
            ThePlayer().Close();
        });
}

std::span<const RoutineRow> SoundRoutines() {
    return kSoundRoutines;
}

}  // namespace vel::services
