// Writes the app's interface sounds as short 16-bit mono WAV files into the folder given as
// the only argument. Every sound is synthesised here, deterministically, so the build makes
// the same bytes each time.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// Small deterministic noise source.
class Noise {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state_ >> 11) / double(1ULL << 53) * 2.0 - 1.0;
    }

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

Samples make(double seconds, const std::function<double(double, int)> &fn)
{
    const int n = int(seconds * kRate);
    Samples out(n);
    for (int i = 0; i < n; ++i)
        out[i] = fn(double(i) / kRate, i);
    return out;
}

// Short attack, then an exponential decay.
double pluck(double t, double attack, double decay)
{
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

// A pitched tick with a noisy transient: the key click.
Samples click(double pitch, double decay, double noiseMix, double length)
{
    Noise noise;
    return make(length, [&](double t, int) {
        const double env = pluck(t, 0.0008, decay);
        const double tone = std::sin(2 * kPi * pitch * t) * 0.7 + std::sin(2 * kPi * pitch * 2.01 * t) * 0.3;
        return env * ((1 - noiseMix) * tone + noiseMix * noise.next());
    });
}

// Band-limited noise whose centre glides from f0 to f1: a whoosh.
Samples sweep(double f0, double f1, double length)
{
    Noise noise;
    double low = 0, band = 0;
    return make(length, [&](double t, int) {
        const double x = t / length;
        const double centre = f0 * std::pow(f1 / f0, x);
        const double f = 2 * std::sin(kPi * centre / kRate);
        const double q = 0.35;
        // State-variable filter, band-pass output.
        const double high = noise.next() - low - q * band;
        band += f * high;
        low += f * band;
        const double env = std::sin(kPi * std::pow(x, 0.7));
        return band * env * 1.6;
    });
}

// A soft tone gliding downwards: the list being pulled down.
Samples pull()
{
    const double length = 0.26;
    double phase = 0;
    return make(length, [&](double t, int) {
        const double x = t / length;
        const double freq = 880 * std::pow(420.0 / 880.0, x);
        phase += 2 * kPi * freq / kRate;
        const double env = std::min(1.0, t / 0.01) * std::pow(1 - x, 1.5);
        return env * (std::sin(phase) * 0.8 + std::sin(2 * phase) * 0.15);
    });
}

// Three metallic pings, as coins dropping onto each other.
Samples coins()
{
    const double length = 0.42;
    const double starts[] = {0.0, 0.075, 0.15};
    const double pitch[] = {1.0, 1.12, 0.94};
    const double partials[] = {2400, 3870, 5310, 7020};
    return make(length, [&](double t, int) {
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            const double u = t - starts[k];
            if (u < 0)
                continue;
            const double env = pluck(u, 0.001, 0.06) * (1.0 - 0.2 * k);
            for (int p = 0; p < 4; ++p)
                s += env * std::sin(2 * kPi * partials[p] * pitch[k] * u) / (p + 1.5);
        }
        return s * 0.8;
    });
}

bool writeWav(const std::string &path, Samples samples, double gain)
{
    double peak = 1e-9;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    // Short fades at both ends keep the edges free of pops.
    const int fade = std::min<int>(64, int(samples.size()) / 4);
    for (int i = 0; i < fade; ++i) {
        samples[i] *= double(i) / fade;
        samples[samples.size() - 1 - i] *= double(i) / fade;
    }
    std::vector<std::int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = std::int16_t(std::lround(std::clamp(samples[i] / peak * gain, -1.0, 1.0) * 32767));

    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const std::uint32_t dataBytes = std::uint32_t(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Sound {
        const char *name;
        Samples samples;
        double gain;
    };
    const Sound sounds[] = {
        {"click.wav", click(1800, 0.012, 0.35, 0.05), 0.7},
        {"lightclick.wav", click(3200, 0.006, 0.2, 0.03), 0.45},
        {"sweap.wav", sweep(500, 4200, 0.2), 0.55},
        {"sweapback.wav", sweep(4200, 500, 0.2), 0.55},
        {"pulldown.wav", pull(), 0.6},
        {"coinshandling.wav", coins(), 0.6},
        {"wheeltick.wav", click(4200, 0.002, 0.5, 0.012), 0.35},
    };
    for (const Sound &s : sounds) {
        if (!writeWav(dir + "/" + s.name, s.samples, s.gain)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), s.name);
            return 1;
        }
    }
    return 0;
}
