/*
 * Plays a tone by opening the ALSA device anew on each Beep. It sets mono 16-bit output at 48 kHz,
 * writes a precomputed sine with faded ends and drains before returning. A failure to open,
 * configure or write ends that beep. The atomic Reported flag lets only the first failure in the
 * object's life print a line. The constructor replaces ALSA's error printer for the whole process.
 */
#include "TAlsaTone.h"

#include <QCoreApplication>

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr unsigned SampleRate = 48000;
// 100 ms, passed to snd_pcm_set_params as the wanted latency in microseconds.
constexpr unsigned LatencyUs = 100000;
// 30 percent of full 16-bit scale.
constexpr double Amplitude = 0.3 * 32767;
// 48000 / 200 = 240 samples.
constexpr unsigned RampSamples = SampleRate / 200; // 5 ms fade in and out against clicks

// ALSA reports its configuration errors on stderr itself; the tone says what matters in one line.
void QuietAlsaErrors(const char *, int, const char *, int, const char *, ...) {}

std::vector<int16_t> SineSamples(int frequencyHz, int durationMs) {
    // 64-bit, because 48000 × a long duration overflows 32 bits: 100000 ms gives 4.8e9. For
    // example, 440 Hz for 200 ms gives 9600 samples.
    const auto count = static_cast<size_t>(uint64_t(SampleRate) * unsigned(durationMs) / 1000);
    std::vector<int16_t> samples(count);
    // The phase advance per sample: for 440 Hz, 2π·440/48000 ≈ 0.0576 rad.
    const double step = 2 * std::numbers::pi * frequencyHz / SampleRate;
    for (size_t i = 0; i < count; ++i) {
        // edge is the distance to the nearer end, so the gain rises over the first 240 samples and
        // falls over the last 240. A tone shorter than 480 samples never reaches full gain.
        const size_t edge = std::min(i, count - 1 - i);
        const double gain = edge < RampSamples ? double(edge) / RampSamples : 1.0;
        samples[i] = static_cast<int16_t>(std::lround(Amplitude * gain * std::sin(step * i)));
    }
    return samples;
}

class TPcm {
public:
    ~TPcm() {
        if (Handle != nullptr)
            snd_pcm_close(Handle);
    }
    snd_pcm_t *Handle = nullptr;
};

} // namespace

TAlsaTone::TAlsaTone(std::string device) : Device(std::move(device)) {
    snd_lib_error_set_handler(QuietAlsaErrors);
}

void TAlsaTone::ReportNoDevice(const char *reason) {
    // exchange returns the old value, so only the first failing call prints, even across threads.
    if (!Reported.exchange(true))
        std::fprintf(
            stderr, "%s\n",
            qUtf8Printable(
                QCoreApplication::translate(
                    "AlsaTone", "No tones: the sound device \"%1\" cannot be used (%2).")
                    .arg(QString::fromLocal8Bit(Device.c_str()), QString::fromLocal8Bit(reason))));
}

void TAlsaTone::Beep(int frequencyHz, int durationMs) {
    if (frequencyHz <= 0 || durationMs <= 0)
        return;
    TPcm pcm;
    if (const int error = snd_pcm_open(&pcm.Handle, Device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        error < 0) {
        // After a failed open the handle is not usable, so it is cleared to keep TPcm from closing
        // it.
        pcm.Handle = nullptr;
        ReportNoDevice(snd_strerror(error));
        return;
    }
    // One channel; the 1 after SampleRate lets ALSA resample when the device lacks 48 kHz.
    if (const int error =
            snd_pcm_set_params(pcm.Handle, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               SampleRate, 1, LatencyUs);
        error < 0) {
        ReportNoDevice(snd_strerror(error));
        return;
    }
    const std::vector<int16_t> samples = SineSamples(frequencyHz, durationMs);
    size_t written = 0;
    // writei may take fewer frames than offered, so the loop goes on from where it stopped. A
    // frame is one sample here, because the output is mono.
    while (written < samples.size()) {
        const snd_pcm_sframes_t frames =
            snd_pcm_writei(pcm.Handle, samples.data() + written, samples.size() - written);
        if (frames >= 0) {
            written += static_cast<size_t>(frames);
            continue;
        }
        // An underrun or a suspend: recover and go on; anything else ends the tone.
        if (snd_pcm_recover(pcm.Handle, static_cast<int>(frames), 1) < 0) {
            ReportNoDevice(snd_strerror(static_cast<int>(frames)));
            return;
        }
    }
    // Blocks until the queued samples have played, which makes Beep synchronous. TPcm then closes
    // the device.
    snd_pcm_drain(pcm.Handle);
}
