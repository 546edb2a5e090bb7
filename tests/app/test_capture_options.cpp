// Capture switches: defaults, accepted forms, the one-line refusals, and
// the frame times and counts they lead to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/capture/capture.h"

namespace {
struct Parsed {
    bool ok;
    CaptureOptions options;
    std::string error;
};
Parsed Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "varlings");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    Parsed p;
    p.ok = ParseCaptureOptions((int)argv.size(), argv.data(), &p.options, &p.error);
    return p;
}
} // namespace

TEST(CaptureOptions, DefaultsAndAcceptedForms) {
    Parsed p = Parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.options.enabled);
    EXPECT_EQ(p.options.fps, 60);
    EXPECT_EQ(p.options.from, 3750);
    EXPECT_EQ(p.options.to, 210000);
    EXPECT_EQ(p.options.width, 1280);
    EXPECT_EQ(p.options.height, 720);
    EXPECT_EQ(p.options.quality, VCAP_QUALITY_GOOD);

    p = Parse({"-default", "/CAPTURE", "out dir", "-Fps", "25", "-from", "30000", "/to", "37500",
               "-size", "640X360", "-whatever", "12", "-QUALITY", "Best"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.enabled);
    EXPECT_EQ(p.options.target, "out dir");
    EXPECT_EQ(p.options.kind, VCAP_FRAMES);
    EXPECT_EQ(p.options.fps, 25);
    EXPECT_EQ(p.options.from, 30000);
    EXPECT_EQ(p.options.to, 37500);
    EXPECT_EQ(p.options.width, 640);
    EXPECT_EQ(p.options.height, 360);
    EXPECT_EQ(p.options.quality, VCAP_QUALITY_BEST);
    EXPECT_EQ(Parse({"-quality", "fast"}).options.quality, VCAP_QUALITY_FAST);
}

TEST(CaptureOptions, BadValuesAreRefusedWithOneLine) {
    struct Case {
        std::vector<std::string> words;
        const char* mention;
    } cases[] = {
        {{"-fps", "0"}, "-fps"},
        {{"-fps", "-5"}, "-fps"},
        {{"-fps", "abc"}, "-fps"},
        {{"-fps"}, "-fps"},
        {{"-from", "50000", "-to", "40000"}, "-to"},
        {{"-to", "1000"}, "-to"},
        {{"-from", "-10"}, "-from"},
        {{"-from", "12x"}, "-from"},
        {{"-size", "1280"}, "-size"},
        {{"-size", "x720"}, "-size"},
        {{"-size", "1280x"}, "-size"},
        {{"-size", "0x720"}, "-size"},
        {{"-size", "12a0x720"}, "-size"},
        {{"-capture"}, "-capture"},
        {{"-fps", "30/0"}, "-fps"},
        {{"-fps", "1/2"}, "-fps"},
        {{"-fps", "1001/1"}, "-fps"},
        {{"-fps", "60000/"}, "-fps"},
        {{"-fps", "29.97"}, "-fps"},
        {{"-to", "210001"}, "-to"},
        {{"-from", "210001"}, "-from"},
        {{"-capture", "show.mp4", "-size", "641x360"}, "even"},
        {{"-capture", "show.mkv", "-from", "5000", "-to", "5000"}, "-to"},
        // 2 fps: the show's frames at 4750 and 5250, none in between.
        {{"-capture", "show.mkv", "-fps", "2", "-from", "5000", "-to", "5200"}, "-to"},
        {{"-capture", "show.webm", "-size", "640x361"}, "even"},
        {{"-quality", "medium"}, "-quality"},
        {{"-quality"}, "-quality"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.words);
        SCOPED_TRACE(c.words[0]);
        EXPECT_FALSE(p.ok);
        EXPECT_NE(p.error.find(c.mention), std::string::npos) << p.error;
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
}

TEST(CaptureOptions, FrameTimesAndCounts) {
    CaptureOptions o;
    o.fps = 60;
    o.from = 3750;
    o.to = 3800;
    // 3750, 3766, 3783 and 3800 would be the fourth: three frames below 3800.
    EXPECT_EQ(vcapFrameCount(o), 3);
    EXPECT_EQ(vcapFrameTime(o, 0), 3750);
    EXPECT_EQ(vcapFrameTime(o, 1), 3766);
    EXPECT_EQ(vcapFrameTime(o, 2), 3783);
    EXPECT_EQ(vcapFrameTime(o, 3), 3800);

    struct Case {
        int fps, from, to;
        long long count;
    } cases[] = {{60, 3750, 210000, 12375}, {7, 3750, 4750, 7},  {3, 3750, 4751, 4},
                 {1000, 0 + 3750, 3751, 1}, {30, 5000, 5000, 0}, {25, 3750, 210000, 5157}};
    for (const Case& c : cases) {
        o.fps = c.fps;
        o.from = c.from;
        o.to = c.to;
        SCOPED_TRACE(c.fps);
        long long n = vcapFrameCount(o);
        EXPECT_EQ(n, c.count);
        // The count is exactly the frames whose time lies below the end.
        if (n > 0) {
            EXPECT_LT(vcapFrameTime(o, n - 1), c.to);
        }
        EXPECT_GE(vcapFrameTime(o, n), c.to);
    }
    o.target = "/tmp/cap";
    EXPECT_EQ(vcapFramePath(o, 42), "/tmp/cap/000042.png");
}

TEST(CaptureOptions, VideoTargetsAndFractionalRates) {
    struct Case {
        const char* target;
        vcapKind kind;
    } kinds[] = {{"show.mp4", VCAP_MP4},   {"/a/b/SHOW.MKV", VCAP_MKV}, {"x.webm", VCAP_WEBM},
                 {"frames", VCAP_FRAMES},  {"mp4", VCAP_FRAMES},        {"show.mp4/", VCAP_FRAMES},
                 {"clip.avi", VCAP_FRAMES}};
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.target);
        Parsed p = Parse({"-capture", c.target});
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.kind, c.kind);
    }

    Parsed p = Parse({"-capture", "a.mp4", "-fps", "60000/1001"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.fps, 60000);
    EXPECT_EQ(p.options.fpsDen, 1001);
    // 59.94 frames a second: frame 1 at 16.683 ms, frame 1001 at exactly 16700.
    EXPECT_EQ(vcapFrameTime(p.options, 1), 3750 + 16);
    EXPECT_EQ(vcapFrameTime(p.options, 60000), 3750 + 1001000);
    EXPECT_EQ(vcapFrameTime(p.options, 1000), 3750 + 16683);
    p.options.to = 3750 + 1001; // 60 frames below 1001 ms: the 60th lies at 1001
    EXPECT_EQ(vcapFrameCount(p.options), 60);

    // An odd size is fine for PNG frames.
    EXPECT_TRUE(Parse({"-capture", "frames", "-size", "641x361"}).ok);
}

// A span's frames are the whole show's frames of the same times: the grid
// starts at 3750 whatever -from says, also where a step of 16.683 ms or
// 33.33 ms makes floor(a) + floor(b) differ from floor(a + b).
TEST(CaptureOptions, SpanFramesLieOnTheWholeShowsGrid) {
    struct Case {
        int fps, den, from, to;
    } cases[] = {{30, 1, 3783, 4200},
                 {60000, 1001, 9013, 9500},
                 {3, 2, 105000, 107000},
                 {2, 1, 206750, 208000},
                 {30, 1, 3751, 3784}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + "/" + std::to_string(c.den) + " from " +
                     std::to_string(c.from));
        CaptureOptions whole, span;
        whole.fps = span.fps = c.fps;
        whole.fpsDen = span.fpsDen = c.den;
        span.from = c.from;
        span.to = c.to;
        // The whole show's frames inside [from, to), in order.
        std::vector<int> expected;
        for (long long g = 0; vcapFrameTime(whole, g) < c.to; ++g)
            if (vcapFrameTime(whole, g) >= c.from) expected.push_back(vcapFrameTime(whole, g));
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(vcapFrameCount(span), (long long)expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(vcapFrameTime(span, (long long)k), expected[k]) << k;
        EXPECT_EQ(vcapGridTime(span, vcapFirstGridFrame(span)), expected[0]);
    }
    // Without an origin of its own a grid starts at the span (the tools' use).
    vcapOptions plain;
    plain.fps = 30;
    plain.from = 1000;
    plain.to = 1100;
    EXPECT_EQ(vcapFrameTime(plain, 0), 1000);
    EXPECT_EQ(vcapFrameTime(plain, 1), 1033);
    EXPECT_EQ(vcapFrameCount(plain), 3);
}

TEST(CaptureOptions, AudioSamplesEndEachFrameWithoutDrift) {
    struct Case {
        int fps, den;
        long long n, sample;
    } cases[] = {
        {30, 1, 1, 1470},               // whole samples per frame
        {60, 1, 12375, 9095625},        // the whole show at 60
        {60000, 1001, 1, 736},          // 735.735 rounds up
        {60000, 1001, 2, 1471},         // 1471.47 rounds down
        {60000, 1001, 60000, 44144100}, // 1001 s: exact
        {24000, 1001, 1, 1839},         // 1839.3375
        {7, 1, 1, 6300},                // 6300 exactly
        {1000, 1, 3, 132},              // 132.3
        {8, 1, 1, 5513},                // 5512.5: halves round up
    };
    for (const Case& c : cases) {
        CaptureOptions o;
        o.fps = c.fps;
        o.fpsDen = c.den;
        SCOPED_TRACE(std::to_string(c.fps) + "/" + std::to_string(c.den) +
                     " n=" + std::to_string(c.n));
        EXPECT_EQ(vcapAudioSample(o, c.n), c.sample);
        EXPECT_EQ(vcapAudioSample(o, 0), 0);
    }
    // Over a long capture at 59.94 the frame boundaries never stray half a
    // sample from the exact time.
    CaptureOptions o;
    o.fps = 60000;
    o.fpsDen = 1001;
    for (long long n = 0; n < 200000; n += 997) {
        const double exact = (double)n * 44100.0 * 1001.0 / 60000.0;
        EXPECT_LE(std::abs((double)vcapAudioSample(o, n) - exact), 0.5) << n;
    }
}

TEST(CaptureOptions, ProgressLineShowsFramesElapsedAndTimeLeft) {
    EXPECT_EQ(vcapProgressText(120, 600, 12.0, 0),
              "capture 120/600 frames, 0:12 elapsed, 0:48 left");
    EXPECT_EQ(vcapProgressText(150, 600, 10.0, 8),
              "capture [##      ] 150/600 frames, 0:10 elapsed, 0:30 left");
    // Done: no time left to guess; hours once they are needed.
    EXPECT_EQ(vcapProgressText(6300, 6300, 3725.0, 4),
              "capture [####] 6300/6300 frames, 1:02:05 elapsed");
    EXPECT_EQ(vcapClockText(59), "0:59");
    EXPECT_EQ(vcapClockText(3600), "1:00:00");
}
