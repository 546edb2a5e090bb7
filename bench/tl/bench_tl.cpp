// Decoding speed of the texture loader against stb_image, on the same files.
//
// One picture of 1024 x 1024 pixels (smooth shapes with a little noise, so
// PNG and JPEG compress it the way they compress real textures) is written
// once as TGA, BMP, PNM, PNG and JPEG into a scratch folder. Each benchmark
// then loads one file per iteration from disk: txLoad with the channel order
// set to R,G,B (what stb_image returns), and stbi_load with the file's own
// channel count. The "MPix/s" counter is megapixels decoded per second.
//
//   build/bin/bench_tl [--benchmark_filter=PNG]

#include <benchmark/benchmark.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/sys.h"
#include "tl/tl.h"

namespace {

constexpr int kSide = 1024;
std::string s_dir;

std::string path(const char* name) {
    return s_dir + "/" + name;
}

// The test picture as B,G,R (the writers' order for three-channel records).
txBitmap* makePicture() {
    txBitmap* image = txCreateDummy(0, kSide, kSide);
    image->type = 0;
    std::mt19937 rng(1);
    uint8_t* p = image->data[0];
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double u = x / (double)kSide, v = y / (double)kSide;
            double ring = std::sin(40 * std::hypot(u - 0.4, v - 0.6));
            int base[3] = {(int)(120 + 90 * ring * u), (int)(60 + 150 * v),
                           (int)(200 - 120 * u * v + (x / 128 + y / 128) % 2 * 30)};
            for (int c = 0; c < 3; ++c) {
                int value = base[c] + (int)(rng() % 9) - 4;
                *p++ = (uint8_t)std::clamp(value, 0, 255);
            }
        }
    return image;
}

void writeFiles() {
    txBitmap* image = makePicture();
    txOptions(9, 90); // JPEG quality
    txSave(0, path("pic.tga").c_str(), image);
    txSave(3, path("pic.png").c_str(), image);
    txSave(1, path("pic.jpg").c_str(), image);
    txSave(6, path("pic.ppm").c_str(), image);
    // No BMP writer of our own: the peer library writes that one.
    std::vector<uint8_t> rgb(image->data[0], image->data[0] + image->size[0]);
    for (size_t i = 0; i < rgb.size(); i += 3)
        std::swap(rgb[i], rgb[i + 2]);
    stbi_write_bmp(path("pic.bmp").c_str(), kSide, kSide, 3, rgb.data());
    txFree(&image);
}

void setRate(benchmark::State& state) {
    state.counters["MPix/s"] =
        benchmark::Counter(kSide * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void txDecode(benchmark::State& state, const char* name) {
    const std::string file = path(name);
    txOptions(3, 1);
    for (auto _ : state) {
        txBitmap* image = txLoad(file.c_str());
        if (!image) {
            state.SkipWithError("txLoad failed");
            break;
        }
        benchmark::DoNotOptimize(image->data[0][0]);
        txFree(&image);
    }
    setRate(state);
}

void stbDecode(benchmark::State& state, const char* name) {
    const std::string file = path(name);
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &n, 0);
        if (!pixels) {
            state.SkipWithError("stbi_load failed");
            break;
        }
        benchmark::DoNotOptimize(pixels[0]);
        stbi_image_free(pixels);
    }
    setRate(state);
}

} // namespace

int main(int argc, char** argv) {
    static char name[] = "bench_tl";
    static char* args[] = {name, nullptr};
    SYS_BaseInit(nullptr, 1, args, nullptr);
    txInit(nullptr);
    char pattern[] = "/tmp/varlings-bench-tl-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    s_dir = pattern;
    writeFiles();

    for (const char* file : {"pic.tga", "pic.bmp", "pic.ppm", "pic.png", "pic.jpg"}) {
        const std::string format = std::string(file).substr(4);
        benchmark::RegisterBenchmark(("txLoad/" + format).c_str(), txDecode, file)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stb_image/" + format).c_str(), stbDecode, file)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const char* file : {"pic.tga", "pic.bmp", "pic.ppm", "pic.png", "pic.jpg"})
        unlink(path(file).c_str());
    rmdir(s_dir.c_str());
    SYS_BaseDone();
    return 0;
}
