// Vorbis layer: opening through the virtual file system (loose file and pack
// entry), stream information, PCM decoding, byte and time seeks, refusals.

#include "tests/zss/audio_util.h"
#include "zss/vorbis.h"

#include "base/sys.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zsstest;

// Set once by SetUpTestSuite and shared by every test. TearDownTestSuite removes the whole
// directory.
std::string g_dir;
std::string g_stereo; // 2 s: left 440 Hz, right 660 Hz, 44100 Hz
// 2 s at 44100 Hz. Decoded PCM takes 4 bytes a frame (2 channels of 16 bits), 352800 bytes in all.
const int kStereoFrames = 88200;

// Written only by RecordError and reset in SetUp, so each test sees only the callback calls made
// during it.
int g_callback_code = 0;
std::string g_callback_text;
// A null text is stored as an empty string, so the std::string assignment never reads a null
// pointer.
void RecordError(int code, const char* text) {
    g_callback_code = code;
    g_callback_text = text ? text : "";
}

class VorbisTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // argc is 1 with a null-terminated argv. The arrays are static so they outlive this call.
        static char arg0[] = "test_vorbis";
        static char* argv[] = {arg0, nullptr};
        ASSERT_EQ(SYS_BaseInit(nullptr, 1, argv, nullptr), 0);
        g_dir = TempDir("varlings-vorbis");
        g_stereo = g_dir + "/stereo.ogg";
        // 88200 / 44100.0 is exactly 2.0, so EncodeTone produces kStereoFrames frames; the size
        // checks below depend on that.
        ASSERT_TRUE(EncodeTone(g_stereo, 2, 44100, kStereoFrames / 44100.0, {440, 660}));
    }
    static void TearDownTestSuite() {
        SYS_BaseDone();
        std::filesystem::remove_all(g_dir);
    }
    void SetUp() override {
        // The callback, the recorded values and the last error are reset before each test. Checks
        // of errGetLastError and g_callback_code then reflect only that test's calls.
        errSetCallback(RecordError);
        g_callback_code = 0;
        g_callback_text.clear();
        errClear();
    }
    // Errors raised after the test no longer reach RecordError.
    void TearDown() override { errSetCallback(nullptr); }
};

// Returns the whole file as bytes; a missing file gives an empty vector.
std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), (std::streamsize)size);
}

// One Ogg page holding the head packet of a codec that is not Vorbis.
std::vector<char> ForeignOgg() {
    ogg_stream_state os;
    // The serial number is arbitrary; the stream holds a single packet.
    ogg_stream_init(&os, 7);
    unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2};
    ogg_packet packet = {};
    packet.packet = head;
    packet.bytes = sizeof head;
    // Marked as the first packet of its stream, as a head packet is.
    packet.b_o_s = 1;
    ogg_stream_packetin(&os, &packet);
    std::vector<char> bytes;
    ogg_page page;
    // flush forces the small packet out as a page. Each page is copied as its header followed by
    // its body.
    while (ogg_stream_flush(&os, &page)) {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    }
    // Frees the stream state's buffers once the pages have been copied out.
    ogg_stream_clear(&os);
    return bytes;
}

// Decoded 16-bit stereo PCM as a Wave for the tone measurements.
Wave AsWave(const void* pcm, int bytes, int channels, int rate) {
    Wave wave;
    wave.channels = channels;
    wave.rate = rate;
    const int16_t* s = static_cast<const int16_t*>(pcm);
    // bytes / 2 interleaved 16-bit samples, scaled the same way as ReadWave's 16-bit case.
    for (int i = 0; i < bytes / 2; ++i)
        wave.samples.push_back(s[i] / 32768.0f);
    return wave;
}

TEST_F(VorbisTest, OpensAndDecodesTheWholeStream) {
    Vorbis_t* stream = Vorbis_Open(g_stereo.c_str());
    ASSERT_NE(stream, nullptr) << errGetLastError();
    EXPECT_EQ(stream->channels, 2);
    EXPECT_EQ(stream->rate, 44100);
    // 4 bytes per stereo 16-bit frame: 88200 * 4 = 352800.
    EXPECT_EQ(Vorbis_Size(stream), kStereoFrames * 4);

    int length = 0;
    void* pcm = Vorbis_Decode(stream, &length);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(length, kStereoFrames * 4);
    // The decode buffer is exactly Vorbis_Size bytes.
    EXPECT_EQ(SYS_MemSize(pcm), Vorbis_Size(stream));
    EXPECT_EQ(Vorbis_Tell(stream), length);

    Wave wave = AsWave(pcm, length, 2, 44100);
    // The first and last 4410 frames (0.1 s each) are left out of the frequency measurement.
    EXPECT_NEAR(ToneFrequency(wave, 0, 4410, kStereoFrames - 4410), 440.0, 1.0);
    EXPECT_NEAR(ToneFrequency(wave, 1, 4410, kStereoFrames - 4410), 660.0, 1.0);
    Span loud = LoudSpan(wave, 0.4f);
    EXPECT_LT(loud.first, 100);
    EXPECT_GT(loud.last, kStereoFrames - 100);

    // Decode leaves the position at the end, so a further read returns 0 bytes.
    EXPECT_EQ(Vorbis_Read(stream, pcm, 4096), 0) << "the stream is at its end";
    SYS_MemFree(&pcm);
    EXPECT_EQ(Vorbis_Close(stream), 0);
}

TEST_F(VorbisTest, SeeksLandOnTheSamePcmAsAStraightDecode) {
    Vorbis_t* stream = Vorbis_Open(g_stereo.c_str());
    ASSERT_NE(stream, nullptr);
    int length = 0;
    char* whole = static_cast<char*>(Vorbis_Decode(stream, &length));
    ASSERT_NE(whole, nullptr);

    struct Case {
        const char* what;
        bool by_time;
        int target;     // bytes or milliseconds
        int expect_pos; // bytes
    };
    // Byte targets count 4 bytes a frame, so 176400 is frame 44100, one second. Time targets map
    // at 44.1 frames a millisecond, so 250 ms is 11025 frames, 44100 bytes.
    const Case cases[] = {
        {"byte seek to one second", false, 176400, 176400},
        {"byte seek inside a frame lands on its start", false, 176403, 176400},
        {"byte seek back to the start", false, 0, 0},
        {"time seek to 250 ms", true, 250, 11025 * 4},
        {"time seek to 1500 ms", true, 1500, 66150 * 4},
        {"time seek to 0 rewinds", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.by_time ? Vorbis_SeekTime(stream, c.target) : Vorbis_Seek(stream, c.target), 0);
        EXPECT_EQ(Vorbis_Tell(stream), c.expect_pos);
        // expect_pos / 4 / 44.1 turns bytes into milliseconds: 176400 / 4 / 44.1 = 1000.
        EXPECT_NEAR(Vorbis_TimeTell(stream) * 1000.0, c.expect_pos / 4 / 44.1, 0.5);
        char chunk[8192];
        int got = Vorbis_Read(stream, chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        // After each seek, the PCM read must match the straight decode byte for byte from the same
        // offset.
        EXPECT_EQ(std::memcmp(chunk, whole + c.expect_pos, got), 0);
    }

    // Outside the stream: refused, position kept.
    ASSERT_EQ(Vorbis_Seek(stream, 176400), 0);
    // Each pair is {use a time seek, target}: 4000 bytes past the end, a negative byte offset, 60
    // s on a 2 s stream, and -1 ms.
    const int refused[][2] = {{0, kStereoFrames * 4 + 4000}, {0, -4}, {1, 60000}, {1, -1}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r[1]);
        EXPECT_EQ(r[0] ? Vorbis_SeekTime(stream, r[1]) : Vorbis_Seek(stream, r[1]), -1);
        EXPECT_EQ(errGetLastError(), 10);
        EXPECT_EQ(Vorbis_Tell(stream), 176400);
    }
    SYS_MemFree(&whole);
    Vorbis_Close(stream);
}

TEST_F(VorbisTest, MonoStreamReportsOneChannel) {
    std::string path = g_dir + "/mono.ogg";
    ASSERT_TRUE(EncodeTone(path, 1, 22050, 0.5, {440}));
    Vorbis_t* stream = Vorbis_Open(path.c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->channels, 1);
    EXPECT_EQ(stream->rate, 22050);
    EXPECT_EQ(Vorbis_Size(stream), 11025 * 2);
    ASSERT_EQ(Vorbis_Seek(stream, 2000), 0); // 1000 mono frames
    EXPECT_EQ(Vorbis_Tell(stream), 2000);
    Vorbis_Close(stream);
}

TEST_F(VorbisTest, RefusesFilesThatAreNotVorbis) {
    std::vector<char> ogg = ReadAll(g_stereo);
    // More than 200 bytes, so the 200-byte prefix below is a strict cut of the headers.
    ASSERT_GT(ogg.size(), 400u);
    const std::string text = "this is not an Ogg Vorbis file\n";
    // A well-formed Ogg stream of another codec is still not Vorbis.
    std::vector<char> other = ForeignOgg();
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"text", std::vector<char>(text.begin(), text.end())},
        {"headers cut short", std::vector<char>(ogg.begin(), ogg.begin() + 200)},
        {"foreign first packet", other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is rewritten for each case.
        std::string path = g_dir + "/bad.ogg";
        WriteAll(path, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Vorbis_Open(path.c_str()), nullptr);
        EXPECT_EQ(errGetLastError(), 1);
        EXPECT_EQ(g_callback_code, 0) << "a file that exists is not reported as missing";
    }
}

TEST_F(VorbisTest, MissingFileReachesTheErrorCallback) {
    std::string path = g_dir + "/music.ogg";
    // Removes any leftover file so the open has to fail on a missing path; unlink's own result is
    // ignored.
    unlink(path.c_str());
    EXPECT_EQ(Vorbis_Open(path.c_str()), nullptr);
    EXPECT_EQ(errGetLastError(), 1);
    // For a missing file, the callback receives 11 and the path as given, while the last error is
    // still 1.
    EXPECT_EQ(g_callback_code, 11);
    EXPECT_EQ(g_callback_text, path);
}

TEST_F(VorbisTest, StreamsFromAPackEntry) {
    std::vector<char> ogg = ReadAll(g_stereo);
    std::string pack = g_dir + "/data.dat";
    // One entry named music.ogg, holding the encoded file's bytes.
    SYS_PackItem_t item = {"music.ogg", ogg.data(), (int)ogg.size()};
    ASSERT_EQ(SYS_PackWrite(pack.c_str(), &item, 1), 0);
    ASSERT_EQ(SYS_FilePackOpen(pack.c_str()), 0);

    // No loose "music.ogg" in the working directory: the pack serves it.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string empty = g_dir + "/cwd";
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    // In an empty directory there is no loose file for the relative name music.ogg, so only the
    // pack can supply it.
    ASSERT_EQ(chdir(empty.c_str()), 0);
    Vorbis_t* packed = Vorbis_Open("music.ogg");
    // The directory is restored before the next ASSERT. That ASSERT would otherwise return early
    // and leave later tests in the wrong working directory.
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(packed, nullptr) << errGetLastError();
    EXPECT_NE(packed->file->entry, nullptr) << "opened from the pack";

    Vorbis_t* loose = Vorbis_Open(g_stereo.c_str());
    ASSERT_NE(loose, nullptr);
    int a = 0, b = 0;
    void* from_pack = Vorbis_Decode(packed, &a);
    void* from_disk = Vorbis_Decode(loose, &b);
    ASSERT_NE(from_pack, nullptr);
    ASSERT_NE(from_disk, nullptr);
    ASSERT_EQ(a, b);
    // The pack and disk copies must give the same length and the same bytes.
    EXPECT_EQ(std::memcmp(from_pack, from_disk, a), 0);

    // Seeking inside the entry.
    ASSERT_EQ(Vorbis_SeekTime(packed, 1000), 0);
    // 1000 ms is 44100 frames, 176400 bytes.
    EXPECT_EQ(Vorbis_Tell(packed), 176400);

    SYS_MemFree(&from_pack);
    SYS_MemFree(&from_disk);
    Vorbis_Close(packed);
    Vorbis_Close(loose);
}

// Each call gets a null stream. It must return -1 (null for Decode) and set the last error to 10.
TEST_F(VorbisTest, NullStreamIsAnArgumentError) {
    char buffer[16];
    int length = 0;
    EXPECT_EQ(Vorbis_Close(nullptr), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(Vorbis_Read(nullptr, buffer, 16), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(Vorbis_Tell(nullptr), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(Vorbis_Size(nullptr), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(Vorbis_Seek(nullptr, 0), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(Vorbis_SeekTime(nullptr, 0), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(Vorbis_Decode(nullptr, &length), nullptr);
    EXPECT_EQ(errGetLastError(), 10);
}

} // namespace
