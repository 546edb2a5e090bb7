// The viewer's arithmetic of time: the input is read as the numbers a scene
// file and a command line can give the viewer (the first and last key frame,
// -from, -to and -fps, then the clock steps and seeks of a playing window,
// then a key track), and the capture span, the playing frame and the track
// values are worked out from them the way v3d does. Any answer outside its
// bounds stops the run (an abort is a finding), as does any overflow the
// sanitizers see.
//
// Layout, little-endian, missing bytes read as 0:
//   i32 first, i32 last, u8 flags (1: -from given, 2: -to given),
//   f64 from, f64 to, i32 fps, i32 fpsDen,
//   u8 steps (0..64), then that many play steps of (i32 milliseconds,
//   f32 seek), u8 keys (0..16), then that many keys of (i32 frame, f32 x,
//   f32 y, f32 z), and the times to evaluate the track at as f32, one per
//   remaining 4 bytes (at most 64).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/scene.h"
#include "tools/v3d/span.h"

namespace {

constexpr size_t kMaxInput = 4096;

struct Input {
    const uint8_t* data;
    size_t size, pos = 0;
    template <typename T> T Take() {
        T v{};
        uint8_t bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && pos < size; ++i)
            bytes[i] = data[pos++];
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    size_t Left() const { return size - pos; }
};

void Check(bool holds) {
    if (!holds) std::abort();
}

void CaptureSpan(int first, int last, bool haveFrom, double from, bool haveTo, double to, int fps,
                 int den) {
    // The command line only takes finite times and rates of 1..N/D; the
    // function must still answer anything else without looping.
    V3dSpan span;
    std::string error;
    const int fault =
        V3dCaptureSpan(first, last, haveFrom, from, haveTo, to, fps, den, &span, &error);
    if (fault != V3D_SPAN_OK) {
        Check(!error.empty());
        return;
    }
    Check(fps > 0 && den > 0);
    Check(span.frames >= 1);
    Check((double)span.frames <= std::floor(kV3dCaptureSeconds * fps / den));
    Check(span.from + (double)(span.frames - 1) * span.step < span.to);
    Check(span.from + (double)span.frames * span.step >= span.to);
    // The recorder's span in milliseconds fits an int.
    Check((double)span.frames * 1000.0 * den / fps < 2147483647.0);
}

void Play(Input& in, int first, int last) {
    double frame = first;
    const int steps = in.Take<uint8_t>() % 65;
    for (int step = 0; step < steps; ++step) {
        const int32_t ms = in.Take<int32_t>();
        const float seek = in.Take<float>();
        frame += (double)ms * 30.0 / 1000.0;
        if (std::isfinite(seek)) frame += seek;
        frame = V3dWrapFrame(frame, first, last);
        Check(frame >= (double)first && frame < (double)last + 1.0);
    }
}

void Track(Input& in) {
    const int count = (int)(in.Take<uint8_t>() % 17);
    std::vector<_3DV_KEYVECTOR> keys(count);
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool moderate = true;
    for (_3DV_KEYVECTOR& k : keys) {
        k.frame = in.Take<int32_t>();
        k.x = in.Take<float>();
        k.y = in.Take<float>();
        k.z = in.Take<float>();
        const float v[3] = {k.x, k.y, k.z};
        for (int a = 0; a < 3; ++a) {
            if (!(std::fabs(v[a]) < 1e6f)) moderate = false;
            lo[a] = std::fmin(lo[a], v[a]);
            hi[a] = std::fmax(hi[a], v[a]);
        }
    }
    std::vector<_3DV_VECTOR> ease(count);
    if (count > 0) SceneCameraEase(keys.data(), count, ease.data());
    for (int i = 0; i < 64 && in.Left() >= 4; ++i) {
        const float t = in.Take<float>();
        if (!std::isfinite(t)) continue;
        const _3DV_VECTOR l = SceneLinearTrack(keys.data(), count, t);
        const _3DV_VECTOR c = SceneCameraTrack(keys.data(), ease.data(), count, t);
        if (!moderate || count == 0) continue;
        // A linear track stays between its keys' values; the eased camera
        // stays finite and near them (its control points lie within a
        // third of the key spread beyond).
        const float lv[3] = {l.x, l.y, l.z}, cv[3] = {c.x, c.y, c.z};
        for (int a = 0; a < 3; ++a) {
            const float margin = (hi[a] - lo[a]) * 0.5f + 1e-3f * (1 + std::fabs(hi[a]));
            Check(lv[a] >= lo[a] - margin * 1e-3f && lv[a] <= hi[a] + margin * 1e-3f);
            Check(std::isfinite(cv[a]) && cv[a] >= lo[a] - margin && cv[a] <= hi[a] + margin);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    Input in{data, size};
    const int32_t first = in.Take<int32_t>();
    const int32_t last = in.Take<int32_t>();
    const uint8_t flags = in.Take<uint8_t>();
    const double from = in.Take<double>();
    const double to = in.Take<double>();
    const int32_t fps = in.Take<int32_t>();
    const int32_t den = in.Take<int32_t>();
    CaptureSpan(first, last, flags & 1, from, flags & 2, to, fps, den);
    // The viewer plays a range whose first key comes before its last.
    Play(in, first, first <= last ? last : first);
    Track(in);
    return 0;
}
