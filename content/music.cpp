// The soundtrack: an original 128 BPM track synthesised here and encoded to
// "music.ogg" with libvorbisenc.
//
// Time is counted in rows, the tracker unit the show itself uses: one row is
// 117.1875 ms (a sixteenth note at 128 BPM), 64 rows make one 7.5-second
// pattern. The music starts at demo time 3750 ms, which is row 32 of pattern 0,
// so every pattern start of the show falls on a bar line of the music. The
// arrangement is a table over the show's patterns (Section): which voices play
// and how loud, which chord progression, and whether the pattern opens with a
// hit. Voices render note by note into two float buffers; a tempo-synced echo,
// kick ducking of the pads, a soft clipper and the closing fade finish the mix,
// which then goes to the Vorbis encoder in blocks. Every random value comes
// from a seeded generator and the Ogg stream serial number is fixed, so the
// encoded bytes are the same on every run.
#include "content/content.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace content {

namespace {

constexpr int kRate = 44100;
constexpr double kRow = 0.1171875;            // seconds per row
constexpr int kStartRow = 32;                 // music time 0 is demo row 32
constexpr double kLength = 207.0;             // seconds of audio (the show needs 206.25)
constexpr double kFadeStart = 198.750 - 3.75; // fade begins at demo time 198.75 s
constexpr double kFadeEnd = 210.0 - 3.75;     // silent when the show ends
constexpr double kPi = 3.14159265358979323846;

double midiHz(double n) {
    return 440.0 * std::pow(2.0, (n - 69.0) / 12.0);
}

// Sample index of a demo row (row 0 = demo time 0).
long rowSample(double demoRow) {
    return std::lround((demoRow - kStartRow) * kRow * kRate);
}

struct Mix {
    std::vector<float> l, r;
    // Pads go to their own bus so the kick can duck them.
    std::vector<float> padL, padR;
    // Lead and arps feed the echo.
    std::vector<float> sendL, sendR;
    std::vector<float> duck; // kick envelope, 0..1
    explicit Mix(size_t n) : l(n), r(n), padL(n), padR(n), sendL(n), sendR(n), duck(n) {}
    size_t n() const { return l.size(); }
};

// Naive waveforms with polyBLEP correction against aliasing.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
double sawAt(double ph, double dt) {
    return 2.0 * ph - 1.0 - blep(ph, dt);
}
double squareAt(double ph, double dt, double pw) {
    double a = ph < pw ? 1.0 : -1.0;
    a += blep(ph, dt);
    double t2 = ph - pw;
    if (t2 < 0) t2 += 1.0;
    a -= blep(t2, dt);
    return a;
}

// Chamberlin state-variable low-pass.
struct Svf {
    double low = 0, band = 0;
    double run(double in, double cutoff, double q) {
        double f = 2.0 * std::sin(kPi * std::min(cutoff, kRate * 0.2) / kRate);
        low += f * band;
        double high = in - low - q * band;
        band += f * high;
        return low;
    }
};

void put(Mix& m, long i, double v, double pan, std::vector<float>& L, std::vector<float>& R) {
    if (i < 0 || (size_t)i >= m.n()) return;
    L[i] += (float)(v * std::sqrt(1.0 - pan));
    R[i] += (float)(v * std::sqrt(pan));
}

// ---- Drums ----------------------------------------------------------------------

void kick(Mix& m, double row, double gain) {
    long s0 = rowSample(row);
    long len = (long)(0.45 * kRate);
    double ph = 0;
    for (long k = 0; k < len; k++) {
        double t = (double)k / kRate;
        double f = 45.0 + 110.0 * std::exp(-t * 28.0);
        ph += f / kRate;
        double env = std::exp(-t * 7.5) * std::min(1.0, t * 2000.0);
        double click = std::exp(-t * 300.0) * 0.3;
        double v = (std::sin(2 * kPi * ph) * env + click * std::sin(2 * kPi * 1800 * t)) * gain;
        put(m, s0 + k, v, 0.5, m.l, m.r);
        long i = s0 + k;
        if (i >= 0 && (size_t)i < m.n())
            m.duck[i] = std::max(m.duck[i], (float)(gain > 0 ? std::exp(-t * 6.0) : 0.0));
    }
}

void snare(Mix& m, double row, double gain, Rng& rng) {
    long s0 = rowSample(row);
    long len = (long)(0.3 * kRate);
    Svf f;
    double ph = 0;
    for (long k = 0; k < len; k++) {
        double t = (double)k / kRate;
        double noise = rng.range(-1, 1);
        double hp = noise - f.run(noise, 1500, 0.7);
        ph += (185.0 + 60 * std::exp(-t * 40)) / kRate;
        double body = std::sin(2 * kPi * ph) * std::exp(-t * 25.0);
        double v = (hp * std::exp(-t * 14.0) * 0.55 + body * 0.5) * gain;
        put(m, s0 + k, v, 0.47, m.l, m.r);
    }
}

void hat(Mix& m, double row, double gain, bool open, Rng& rng, double pan = 0.6) {
    long s0 = rowSample(row);
    double decay = open ? 9.0 : 55.0;
    long len = (long)((open ? 0.4 : 0.08) * kRate);
    Svf f;
    for (long k = 0; k < len; k++) {
        double t = (double)k / kRate;
        double noise = rng.range(-1, 1);
        double hp = noise - f.run(noise, 7000, 0.6);
        put(m, s0 + k, hp * std::exp(-t * decay) * gain * 0.5, pan, m.l, m.r);
    }
}

// The hit that marks a pattern start: a crash with a low boom under it.
void crash(Mix& m, double row, double gain, Rng& rng) {
    long s0 = rowSample(row);
    long len = (long)(2.6 * kRate);
    Svf fl, fr;
    double ph = 0;
    for (long k = 0; k < len; k++) {
        double t = (double)k / kRate;
        double nl = rng.range(-1, 1), nr = rng.range(-1, 1);
        double env = std::exp(-t * 1.9) * std::min(1.0, t * 500.0);
        double hl = nl - fl.run(nl, 4200, 0.5), hr = nr - fr.run(nr, 4200, 0.5);
        ph += (55.0 + 40 * std::exp(-t * 6)) / kRate;
        double boom = std::sin(2 * kPi * ph) * std::exp(-t * 3.0) * 0.55;
        long i = s0 + k;
        if (i < 0 || (size_t)i >= m.n()) continue;
        m.l[i] += (float)((hl * env * 0.4 + boom) * gain);
        m.r[i] += (float)((hr * env * 0.4 + boom) * gain);
    }
}

// Noise swell that leads into the next pattern (rows long, ends at `endRow`).
void riser(Mix& m, double endRow, double rows, double gain, Rng& rng) {
    long s0 = rowSample(endRow - rows), s1 = rowSample(endRow);
    Svf fl, fr;
    for (long i = s0; i < s1; i++) {
        double x = (double)(i - s0) / (s1 - s0);
        double cut = 400 + 7000 * x * x;
        double nl = rng.range(-1, 1), nr = rng.range(-1, 1);
        double a = x * x * gain * 0.22;
        if (i < 0 || (size_t)i >= m.n()) continue;
        m.l[i] += (float)(fl.run(nl, cut, 0.4) * a);
        m.r[i] += (float)(fr.run(nr, cut, 0.4) * a);
    }
}

// ---- Tonal voices -------------------------------------------------------------------

// Bass: saw and sub square through a plucked low-pass.
void bass(Mix& m, double row, double rows, int note, double gain) {
    long s0 = rowSample(row), len = rowSample(row + rows) - s0;
    double f0 = midiHz(note), dt = f0 / kRate, ph = 0, ph2 = 0;
    Svf f;
    for (long k = 0; k < len + 400; k++) {
        double t = (double)k / kRate;
        double env = k < len ? std::min(1.0, t * 400.0) : std::max(0.0, 1.0 - (k - len) / 400.0);
        double v = sawAt(ph, dt) * 0.6 + squareAt(ph2, dt / 2, 0.5) * 0.5;
        ph += dt;
        if (ph >= 1) ph -= 1;
        ph2 += dt / 2;
        if (ph2 >= 1) ph2 -= 1;
        double cut = 180 + 1400 * std::exp(-t * 14.0);
        put(m, s0 + k, f.run(v, cut, 0.5) * env * gain, 0.5, m.l, m.r);
    }
}

// Pad: detuned saws, slow attack and release, one chord at a time.
void pad(Mix& m, double row, double rows, const std::vector<int>& notes, double gain,
         double bright) {
    long s0 = rowSample(row), len = rowSample(row + rows) - s0;
    long rel = (long)(0.5 * kRate);
    for (size_t n = 0; n < notes.size(); n++) {
        for (int d = 0; d < 2; d++) {
            double f0 = midiHz(notes[n] + (d ? 0.08 : -0.08)), dt = f0 / kRate;
            double ph = (n * 0.37 + d * 0.61) - std::floor(n * 0.37 + d * 0.61);
            double pan = d ? 0.72 : 0.28;
            Svf f;
            for (long k = 0; k < len + rel; k++) {
                double t = (double)k / kRate;
                double env = std::min(1.0, t / 0.35);
                if (k >= len) env *= std::max(0.0, 1.0 - (double)(k - len) / rel);
                double v = f.run(sawAt(ph, dt), 600 + 2600 * bright, 0.9);
                ph += dt;
                if (ph >= 1) ph -= 1;
                put(m, s0 + k, v * env * gain * 0.16, pan, m.padL, m.padR);
            }
        }
    }
}

// Lead: pulse with a touch of vibrato; also sent to the echo.
void lead(Mix& m, double row, double rows, int note, double gain, double pw = 0.35) {
    long s0 = rowSample(row), len = rowSample(row + rows) - s0;
    long rel = (long)(0.08 * kRate);
    double ph = 0;
    Svf f;
    for (long k = 0; k < len + rel; k++) {
        double t = (double)k / kRate;
        double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t * 3);
        double f0 = midiHz(note) * vib, dt = f0 / kRate;
        double env = std::min(1.0, t * 300.0) * (0.75 + 0.25 * std::exp(-t * 6));
        if (k >= len) env *= std::max(0.0, 1.0 - (double)(k - len) / rel);
        double v =
            f.run(squareAt(ph, dt, pw), 2600 + 1800 * std::exp(-t * 8), 0.8) * env * gain * 0.22;
        ph += dt;
        if (ph >= 1) ph -= 1;
        put(m, s0 + k, v, 0.42, m.l, m.r);
        put(m, s0 + k, v * 0.45, 0.5, m.sendL, m.sendR);
    }
}

// Arpeggio blip: short square, bright, a little to the side.
void blip(Mix& m, double row, int note, double gain, double pan) {
    long s0 = rowSample(row), len = (long)(0.11 * kRate);
    double ph = 0, dt = midiHz(note) / kRate;
    for (long k = 0; k < len; k++) {
        double t = (double)k / kRate;
        double v = squareAt(ph, dt, 0.25) * std::exp(-t * 22.0) * gain * 0.12;
        ph += dt;
        if (ph >= 1) ph -= 1;
        put(m, s0 + k, v, pan, m.l, m.r);
        put(m, s0 + k, v * 0.5, pan, m.sendL, m.sendR);
    }
}

// The sound of the tape winding back during the rewind: warbling tones over
// band-limited noise, rising and falling with the reel speed.
void rewindWhirr(Mix& m, double row, double rows, Rng& rng) {
    long s0 = rowSample(row), s1 = rowSample(row + rows);
    Svf f;
    double ph1 = 0, ph2 = 0;
    for (long i = s0; i < s1; i++) {
        double x = (double)(i - s0) / (s1 - s0);
        double t = (double)(i - s0) / kRate;
        double speed = 0.6 + 0.4 * std::sin(kPi * x);
        double wob = std::sin(2 * kPi * 7.0 * t) * 0.5 + std::sin(2 * kPi * 2.3 * t) * 0.5;
        ph1 += (900 + 500 * wob) * speed / kRate;
        ph2 += (1370 - 300 * wob) * speed / kRate;
        double noise = rng.range(-1, 1);
        double v = f.run(noise, 2500 * speed, 0.3) * 0.25 + std::sin(2 * kPi * ph1) * 0.08 +
                   std::sin(2 * kPi * ph2) * 0.05;
        double env = std::min(1.0, x * 20) * std::min(1.0, (1 - x) * 10);
        if (i < 0 || (size_t)i >= m.n()) continue;
        m.l[i] += (float)(v * env * 0.8);
        m.r[i] += (float)(v * env * 0.8 * (0.8 + 0.2 * wob));
    }
}

// ---- Arrangement --------------------------------------------------------------------

// Chords per bar (4 per pattern), as MIDI notes, and bass roots.
struct Chord {
    std::vector<int> notes;
    int root;
};
const Chord kAm{{57, 60, 64, 69}, 33}, kF{{53, 57, 60, 65}, 29}, kC{{55, 60, 64, 67}, 36},
    kG{{55, 59, 62, 67}, 31}, kDm{{57, 62, 65, 69}, 38}, kE{{56, 59, 64, 68}, 40};
const std::vector<const Chord*> kMain{&kAm, &kF, &kC, &kG};
const std::vector<const Chord*> kDark{&kDm, &kAm, &kF, &kE};
const std::vector<const Chord*> kLift{&kF, &kG, &kAm, &kAm};

// Lead phrase over one pattern: (row, length, note).
struct Note {
    int row, len, note;
};
const std::vector<Note> kTheme{{0, 4, 76},  {4, 2, 74},  {6, 2, 72},  {8, 4, 69},  {12, 4, 72},
                               {16, 2, 69}, {18, 2, 72}, {20, 4, 77}, {24, 4, 76}, {28, 4, 72},
                               {32, 6, 79}, {38, 2, 76}, {40, 4, 74}, {44, 4, 72}, {48, 4, 71},
                               {52, 4, 74}, {56, 8, 79}};
const std::vector<Note> kAnswer{{0, 6, 81},  {6, 2, 79},  {8, 4, 76},  {12, 4, 72}, {16, 4, 77},
                                {20, 4, 76}, {24, 8, 72}, {32, 4, 76}, {36, 4, 79}, {40, 8, 84},
                                {48, 4, 83}, {52, 4, 79}, {56, 8, 74}};
const std::vector<Note> kSlow{{0, 16, 76}, {16, 16, 72}, {32, 12, 79}, {44, 4, 76}, {48, 16, 74}};

struct Section {
    const std::vector<const Chord*>* chords;
    float pad, kick, snare, hats, bass, lead, arp; // voice levels, 0 = silent
    const std::vector<Note>* melody;
    bool hit;       // crash on the pattern start
    int riser;      // rows of swell before the next pattern, 0 = none
    bool busyHats;  // sixteenth hats instead of offbeat eighths
    bool driveBass; // sixteenth bass instead of offbeat eighths
};

// One row per show pattern (0..27), following the scene table: a quiet intro
// over the metaballs, the hit and groove for the logos, the drive of the walker,
// a power-down for the reboot, a breakdown for the eye, the groove back for the
// objects and the machine, the retro drive, a lift for the greetings and the
// object row, the stop of the rewind (pattern 25: only the tape is heard) and
// the fading end.
// clang-format off
const Section kSections[28] = {
    // chords  pad    kick  snare hats   bass  lead   arp   melody    hit    riser busy   drive
    {&kMain,  0.5f,  0,    0,    0,     0,    0,     0,    nullptr,  false, 0,    false, false},  //  0 metaballs
    {&kMain,  0.6f,  0,    0,    0,     0,    0,     0.4f, nullptr,  true,  0,    false, false},  //  1
    {&kMain,  0.6f,  0.55f,0,    0.3f,  0,    0,     0.5f, nullptr,  true,  0,    false, false},  //  2
    {&kMain,  0.7f,  0.7f, 0,    0.5f,  0.6f, 0,     0.6f, nullptr,  true,  16,   false, false},  //  3
    {&kMain,  0.6f,  1,    0.8f, 0.6f,  0.9f, 0,     0,    nullptr,  true,  16,   false, false},  //  4 logo zoom
    {&kMain,  0.55f, 1,    0.9f, 0.7f,  1,    0.8f,  0,    &kTheme,  true,  0,    false, false},  //  5 logo break-up
    {&kMain,  0.5f,  1,    1,    0.8f,  1,    0,     0,    nullptr,  true,  0,    true,  true},   //  6 walker
    {&kMain,  0.5f,  1,    1,    0.8f,  1,    0,     0.6f, nullptr,  true,  0,    true,  true},   //  7
    {&kMain,  0.5f,  1,    1,    0.8f,  1,    0.9f,  0,    &kTheme,  true,  0,    true,  true},   //  8
    {&kMain,  0.5f,  1,    1,    0.8f,  1,    0.9f,  0.6f, &kAnswer, true,  8,    true,  true},   //  9
    {&kDark,  0.7f,  0,    0,    0,     0,    0,     0.5f, nullptr,  true,  24,   false, false},  // 10 reboot
    {&kDark,  0.8f,  0,    0,    0,     0,    0.6f,  0,    &kSlow,   true,  0,    false, false},  // 11 eye
    {&kDark,  0.8f,  0,    0,    0.35f, 0,    0.6f,  0,    &kSlow,   true,  16,   false, false},  // 12
    {&kMain,  0.55f, 0.9f, 0.8f, 0.6f,  0.9f, 0,     0,    nullptr,  true,  0,    false, false},  // 13 objects
    {&kMain,  0.55f, 0.9f, 0.8f, 0.6f,  0.9f, 0,     0.5f, nullptr,  true,  0,    false, false},  // 14
    {&kMain,  0.5f,  1,    0.9f, 0.7f,  1,    0,     0.6f, nullptr,  true,  0,    true,  false},  // 15 machine
    {&kMain,  0.5f,  1,    0.9f, 0.7f,  1,    0.8f,  0.6f, &kTheme,  true,  0,    true,  false},  // 16
    {&kMain,  0.35f, 1,    1,    0.8f,  1,    0,     0.9f, nullptr,  true,  0,    true,  true},   // 17 retro
    {&kMain,  0.35f, 1,    1,    0.8f,  1,    0,     0.9f, nullptr,  true,  0,    true,  true},   // 18
    {&kMain,  0.35f, 1,    1,    0.8f,  1,    0.85f, 0.9f, &kTheme,  true,  0,    true,  true},   // 19
    {&kMain,  0.35f, 1,    1,    0.8f,  1,    0.85f, 0.9f, &kAnswer, true,  16,   true,  true},   // 20
    {&kLift,  0.7f,  1,    0.9f, 0.7f,  1,    0.85f, 0.5f, &kAnswer, true,  0,    false, false},  // 21 greetings
    {&kLift,  0.7f,  1,    0.9f, 0.7f,  1,    0.85f, 0.5f, &kTheme,  true,  0,    false, false},  // 22
    {&kMain,  0.6f,  1,    1,    0.8f,  1,    0.9f,  0.7f, &kTheme,  true,  0,    true,  true},   // 23 object row
    {&kMain,  0.6f,  1,    1,    0.8f,  1,    0.9f,  0.7f, &kAnswer, true,  0,    true,  true},   // 24
    {&kMain,  0,     0,    0,    0,     0,    0,     0,    nullptr,  true,  0,    false, false},  // 25 rewind
    {&kMain,  0.8f,  0.6f, 0,    0.4f,  0.6f, 0.6f,  0,    &kSlow,   true,  0,    false, false},  // 26 end
    {&kMain,  0.8f,  0,    0,    0,     0,    0.4f,  0,    &kSlow,   true,  0,    false, false},  // 27
};
// clang-format on

void arrange(Mix& m) {
    Rng rng(128);
    for (int p = 0; p < 28; p++) {
        const Section& s = kSections[p];
        double base = p * 64.0;
        if (s.hit && p > 0) crash(m, base, p == 25 || p == 10 ? 1.0 : 0.8, rng);
        if (p == 25) {
            // Tape stop: the last chord of the object row slides down and dies,
            // then the reels whirr until the end screen.
            long s0 = rowSample(base), len = (long)(0.9 * kRate);
            for (size_t n = 0; n < kG.notes.size(); n++) {
                double ph = 0;
                for (long k = 0; k < len; k++) {
                    double x = (double)k / len;
                    ph += midiHz(kG.notes[n]) * (1 - x) * (1 - x) / kRate;
                    double v = sawAt(ph - std::floor(ph), 0.01) * (1 - x) * 0.09;
                    put(m, s0 + k, v, n % 2 ? 0.3 : 0.7, m.l, m.r);
                }
            }
            rewindWhirr(m, base + 6, 58, rng);
            continue;
        }
        for (int bar = 0; bar < 4; bar++) {
            const Chord& c = *(*s.chords)[bar];
            double b0 = base + bar * 16;
            if (s.pad > 0) pad(m, b0, 16, c.notes, s.pad, p >= 4 && p != 10 && p < 26 ? 0.6 : 0.2);
            for (int beat = 0; beat < 4; beat++) {
                double r = b0 + beat * 4;
                if (s.kick > 0) kick(m, r, s.kick);
                if (s.snare > 0 && (beat == 1 || beat == 3)) snare(m, r, s.snare, rng);
                if (s.hats > 0) {
                    if (s.busyHats)
                        for (int k = 0; k < 4; k++)
                            hat(m, r + k, s.hats * (k == 2 ? 1.0 : 0.55), false, rng);
                    else
                        hat(m, r + 2, s.hats, beat == 3 && bar == 3, rng);
                }
                if (s.bass > 0) {
                    if (s.driveBass)
                        for (int k = 0; k < 4; k++)
                            bass(m, r + k, 0.9, c.root + (k == 3 ? 12 : 0), s.bass * 0.5);
                    else
                        bass(m, r + 2, 1.8, c.root, s.bass * 0.55);
                }
            }
            if (s.arp > 0) {
                static const int shape[8] = {0, 1, 2, 3, 2, 1, 3, 1};
                for (int k = 0; k < 16; k++) {
                    if (!s.busyHats && k % 2) continue;
                    int note = c.notes[shape[k % 8] % c.notes.size()] + 12;
                    blip(m, b0 + k, note, s.arp, k % 4 < 2 ? 0.3 : 0.7);
                }
            }
        }
        if (s.lead > 0 && s.melody)
            for (const Note& n : *s.melody)
                lead(m, base + n.row, n.len, n.note, s.lead, p >= 17 && p <= 20 ? 0.5 : 0.35);
        if (s.riser) riser(m, base + 64, s.riser, 1.0, rng);
        // The logo zoom flashes again half-way through its pattern.
        if (p == 4) crash(m, base + 32, 0.6, rng);
    }
}

// Echo of 3 rows on the send bus, ducking of the pads, clipping and the fade.
void finish(Mix& m) {
    long d = std::lround(3 * kRow * kRate);
    for (size_t i = 0; i < m.n(); i++) {
        if ((long)i >= d) {
            m.sendL[i] += m.sendR[i - d] * 0.42f; // ping-pong
            m.sendR[i] += m.sendL[i - d] * 0.42f;
        }
    }
    Svf lo, ro;
    for (size_t i = 0; i < m.n(); i++) {
        double g = 1.0 - 0.55 * m.duck[i];
        double l = m.l[i] + m.padL[i] * g + lo.run(m.sendL[i], 3500, 1.0) * 0.6;
        double r = m.r[i] + m.padR[i] * g + ro.run(m.sendR[i], 3500, 1.0) * 0.6;
        double t = (double)i / kRate;
        double fade =
            t < kFadeStart ? 1.0 : std::max(0.0, 1.0 - (t - kFadeStart) / (kFadeEnd - kFadeStart));
        fade = fade * fade;
        if (t < 0.05) fade *= t / 0.05; // no click at the first sample
        m.l[i] = (float)(std::tanh(l * 0.9) * 0.92 * fade);
        m.r[i] = (float)(std::tanh(r * 0.9) * 0.92 * fade);
    }
}

// Encodes the mix as Ogg Vorbis into bytes.
bool encode(const Mix& m, std::vector<uint8_t>& bytes) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.35f)) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "varlings");
    vorbis_comment_add_tag(&vc, "ENCODER", "varlings-data");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x7661726c); // fixed serial: same bytes on every run
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    auto emit = [&](const ogg_page& pg) {
        bytes.insert(bytes.end(), pg.header, pg.header + pg.header_len);
        bytes.insert(bytes.end(), pg.body, pg.body + pg.body_len);
    };
    while (ogg_stream_flush(&os, &og))
        emit(og);
    size_t pos = 0;
    const size_t block = 4096;
    bool eos = false;
    while (!eos) {
        size_t n = std::min(block, m.n() - pos);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, (int)n);
            std::memcpy(buf[0], &m.l[pos], n * sizeof(float));
            std::memcpy(buf[1], &m.r[pos], n * sizeof(float));
            vorbis_analysis_wrote(&vd, (int)n);
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    emit(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og))
                emit(og);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

} // namespace

void makeMusic(Output& out, std::vector<uint8_t>* clip) {
    if (!out.ok()) return;
    Mix m((size_t)(kLength * kRate));
    arrange(m);
    finish(m);
    std::vector<uint8_t> bytes;
    if (!encode(m, bytes)) {
        out.fail("varlings-data: the Vorbis encoder refused its settings");
        return;
    }
    out.write("music.ogg", bytes.data(), bytes.size());
    if (!clip) return;
    // The tutorial's song: the first 12 seconds, faded out over the last two.
    constexpr double kClip = 12.0, kClipFade = 2.0;
    Mix c((size_t)(kClip * kRate));
    for (size_t i = 0; i < c.n(); i++) {
        const double left = kClip - (double)i / kRate;
        const float fade = left >= kClipFade ? 1.0f : (float)(left / kClipFade * left / kClipFade);
        c.l[i] = m.l[i] * fade;
        c.r[i] = m.r[i] * fade;
    }
    if (!encode(c, *clip)) out.fail("varlings-data: the Vorbis encoder refused its settings");
}

} // namespace content
