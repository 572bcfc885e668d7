// The beep on SDL's audio: the tone is queued on an audio device that is
// opened when a beep comes and closed again once it has played, since an
// open device costs CPU even when silent.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "display/beep.h"
#include "platform/timings.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int beepRate = 48000;  // samples per second, mono, signed 16 bit

// 250 ms of a 1000 Hz sine, with 5 ms fades so that it starts and ends without
// a click.
std::vector<std::int16_t> makeTone() {
    constexpr int count = beepRate * beepMs / 1000;
    constexpr int fade = beepRate * 5 / 1000;
    constexpr double amplitude = 0.3 * 32767;
    std::vector<std::int16_t> tone(count);
    for (int i = 0; i < count; ++i) {
        double envelope = std::min({1.0, double(i) / fade, double(count - i) / fade});
        double phase = 2 * std::numbers::pi * beepHz * i / beepRate;
        tone[i] = std::int16_t(std::lround(amplitude * envelope * std::sin(phase)));
    }
    return tone;
}

}  // namespace

struct Beeper {
    SDL_AudioDeviceID device = 0;  // 0 while closed
    bool unavailable = false;      // an open failed: silence from then on
    Clock::time_point checkAt;     // when to see whether the tone has played
    std::vector<std::int16_t> tone = makeTone();
};

namespace {

Uint32 toneBytes(const Beeper& b) { return Uint32(b.tone.size() * sizeof(std::int16_t)); }

milliseconds queuedDuration(Uint32 bytes) {
    return milliseconds(std::int64_t(bytes) * 1000 / (beepRate * sizeof(std::int16_t)));
}

// SDL loads the sound libraries itself, and on a machine without a sound card
// ALSA's library prints its complaints to standard error on every attempt,
// through an error handler of its own that the program could only replace by
// linking ALSA itself; offering SDL fewer drivers would silence the machines
// that have ALSA alone. So standard error points at /dev/null while audio is
// being opened. That happens on the display thread while the window is open,
// for the few milliseconds of the audio open; a line the program thread
// writes in just that moment (a port that went away or came back) would be
// lost, which is rare enough to accept against ALSA's noise at every beep.
struct QuietStandardError {
    int saved = -1;  // the real standard error while it is quiet

    QuietStandardError() {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        if (null == STDERR_FILENO) return;  // standard error was closed: now it goes nowhere for good
        saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved >= 0) dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

bool openAudioDevice(Beeper& b) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = beepRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    b.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts if need be
    if (b.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(b.device, 0);
    return true;
}

// Opens the audio subsystem and device on demand. false when there is no
// audio: then the beep is silence, and after one failed attempt it stays
// silence until the program ends (an attempt takes milliseconds, and a line
// of BEL bytes would repeat it).
bool openAudio(Beeper& b) {
    if (b.device != 0) return true;
    if (b.unavailable) return false;
    QuietStandardError quiet;
    b.unavailable = !openAudioDevice(b);
    return !b.unavailable;
}

void closeAudio(Beeper& b) {
    if (b.device == 0) return;
    SDL_CloseAudioDevice(b.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    b.device = 0;
}

// When to look again: once what is queued has been handed to the device, and
// its own buffer has played too.
Clock::time_point playedBy(Uint32 queuedBytes) {
    return Clock::now() + queuedDuration(queuedBytes) + timings::beepCloseMargin;
}

}  // namespace

Beeper* makeBeeper() { return new Beeper; }

// Queues one tone, or nothing while a whole further tone is already waiting.
void startTone(Beeper& b) {
    if (!openAudio(b)) return;
    if (SDL_GetQueuedAudioSize(b.device) <= toneBytes(b)) SDL_QueueAudio(b.device, b.tone.data(), toneBytes(b));
    b.checkAt = playedBy(SDL_GetQueuedAudioSize(b.device));
}

// While the audio device is open, the display thread must come back to close it.
std::optional<Clock::time_point> beeperDeadline(const Beeper& b) {
    if (b.device == 0) return std::nullopt;
    return b.checkAt;
}

// Closes the device once everything has played.
void keepBeeperSchedule(Beeper& b) {
    if (b.device == 0 || b.checkAt > Clock::now()) return;
    Uint32 queued = SDL_GetQueuedAudioSize(b.device);
    if (queued == 0)
        closeAudio(b);
    else
        b.checkAt = playedBy(queued);
}

void releaseBeeper(Beeper* b) {
    if (b == nullptr) return;
    closeAudio(*b);
    delete b;
}
