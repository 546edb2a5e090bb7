// Capture switches: defaults, accepted forms, the one-line refusals, and
// the frame times and counts they lead to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/capture.h"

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

    p = Parse({"-default", "/CAPTURE", "out dir", "-Fps", "25", "-from", "30000", "/to", "37500",
               "-size", "640X360", "-whatever", "12"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.enabled);
    EXPECT_EQ(p.options.dir, "out dir");
    EXPECT_EQ(p.options.fps, 25);
    EXPECT_EQ(p.options.from, 30000);
    EXPECT_EQ(p.options.to, 37500);
    EXPECT_EQ(p.options.width, 640);
    EXPECT_EQ(p.options.height, 360);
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
    EXPECT_EQ(CaptureFrameCount(o), 3);
    EXPECT_EQ(CaptureFrameTime(o, 0), 3750);
    EXPECT_EQ(CaptureFrameTime(o, 1), 3766);
    EXPECT_EQ(CaptureFrameTime(o, 2), 3783);
    EXPECT_EQ(CaptureFrameTime(o, 3), 3800);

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
        long long n = CaptureFrameCount(o);
        EXPECT_EQ(n, c.count);
        // The count is exactly the frames whose time lies below the end.
        if (n > 0) {
            EXPECT_LT(CaptureFrameTime(o, n - 1), c.to);
        }
        EXPECT_GE(CaptureFrameTime(o, n), c.to);
    }
    o.dir = "/tmp/cap";
    EXPECT_EQ(CaptureFramePath(o, 42), "/tmp/cap/000042.png");
}
