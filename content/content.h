// The show's data: the records and entry points shared by the generators of
// varlings-data.
//
// Every generator writes finished files into one output directory through an
// Output, which remembers the names in the order they were written; main.cpp
// then packs exactly those files, in that order, into data.dat. Nothing here
// reads a clock, the network or an unseeded random source: every byte comes
// from the code and from the distribution's DejaVu fonts, so two runs give the
// same files and the same pack.
//
// Images are drawn into Canvas records (RGBA, 8 bits per channel, top row
// first) and handed to the texture loader's writers; the three pictures that
// the scenes also read byte by byte are written with the fixed layout those
// scenes index into (WriteRawTga).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// ---- Output -----------------------------------------------------------------

// Where generated files go. Every write either succeeds or records the first
// failure (with a message naming the file) and makes later writes no-ops, so a
// generator never has to unwind by hand and the program can stop with exit
// code 1 instead of shipping a partial pack.
struct Output {
    std::string dir;                // output directory, no trailing "/"
    std::vector<std::string> names; // files written, in order
    std::string error;              // first failure, empty while all is well

    bool ok() const { return error.empty(); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes bytes as file `name` and records the name.
    void write(const std::string& name, const void* data, size_t size);
    void write(const std::string& name, const std::string& text) {
        write(name, text.data(), text.size());
    }
    // Records a file that a writer of the framework already put in place.
    void added(const std::string& name) { names.push_back(name); }
    void fail(const std::string& message) {
        if (error.empty()) error = message;
    }
};

// ---- Deterministic random numbers -------------------------------------------

// A small generator (xorshift64*) with an explicit seed; each generator owns
// its stream so adding an asset never changes another one.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return (uint32_t)((s * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // Uniform in [0, 1).
    float uniform() { return (float)(next() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [a, b).
    float range(float a, float b) { return a + (b - a) * uniform(); }
};

// ---- Canvas -----------------------------------------------------------------

struct Color {
    float r, g, b, a; // 0..1
};
inline Color rgb(int hex, float a = 1.0f) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}
inline Color grey(float v, float a = 1.0f) {
    return {v, v, v, a};
}

// The show's palette: dark and mid greys on white with one warm accent.
constexpr int kInk = 0x23262B;    // near-black text and lines
constexpr int kSteel = 0x6B717A;  // mid grey
constexpr int kMist = 0xC9CDD2;   // light grey
constexpr int kAccent = 0xF26A1B; // the warm accent (orange)
constexpr int kPaper = 0xF4F4F2;  // off-white card stock

// RGBA image, 8 bits per channel, rows top first. Drawing uses coverage-based
// anti-aliasing and source-over blending with straight alpha.
struct Canvas {
    int w = 0, h = 0;
    std::vector<uint8_t> px; // w * h * 4

    Canvas() = default;
    Canvas(int width, int height, Color fill = {0, 0, 0, 0});
    uint8_t* at(int x, int y) { return &px[((size_t)y * w + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &px[((size_t)y * w + x) * 4]; }

    void clear(Color c);
    // Blends c over pixel (x, y) with extra coverage cov (0..1); outside: nothing.
    void blend(int x, int y, Color c, float cov = 1.0f);
    void rect(float x0, float y0, float x1, float y1, Color c);
    void frame(float x0, float y0, float x1, float y1, float width, Color c);
    void disc(float cx, float cy, float r, Color c);
    void ring(float cx, float cy, float r0, float r1, Color c);
    void line(float x0, float y0, float x1, float y1, float width, Color c);
    // Filled polygon (even-odd), coordinates in pixels.
    void polygon(const std::vector<float>& xy, Color c);
    // Vertical gradient from top colour to bottom colour over the whole canvas.
    void vgradient(Color top, Color bottom);
    // Per-pixel shader: f(x, y) returns the colour to blend over the pixel.
    template <class F> void shade(F f) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                blend(x, y, f(x, y));
    }
    // Copies src scaled (box filter when shrinking, nearest when growing) into
    // the rectangle, blending over what is there.
    void draw(const Canvas& src, int x0, int y0, int dw, int dh);
    // Box-filtered copy at a new size.
    Canvas scaled(int nw, int nh) const;
};

// ---- Text ---------------------------------------------------------------------

// Coverage mask of a text line rendered with FreeType (8 bits, rows top first).
struct TextMask {
    int w = 0, h = 0;
    int baseline = 0; // row of the baseline inside the mask
    std::vector<uint8_t> cov;
};

// Font files come from the distribution's DejaVu package; fontDir() is where
// they are looked for (the directory given with --fonts, or the system one).
void setFontDir(const std::string& dir);
const std::string& fontDir();
// Loads a font file once; false (with the output's error set) when it is
// missing or FreeType refuses it.
bool loadFont(Output& out, const std::string& file);
// Renders text in the font at a pixel size; letter spacing adds pixels
// between glyphs. An unknown font gives an empty mask.
TextMask renderText(const std::string& file, int pixelSize, const std::string& text,
                    int letterSpacing = 0);
// Draws a mask onto the canvas with its top-left corner at (x, y).
void drawMask(Canvas& c, const TextMask& m, int x, int y, Color col);
// Draws text centred on (cx, baseline y) and returns its width.
int drawTextCentred(Canvas& c, const std::string& font, int size, const std::string& text, float cx,
                    float baselineY, Color col, int spacing = 0);
int drawText(Canvas& c, const std::string& font, int size, const std::string& text, float x,
             float baselineY, Color col, int spacing = 0);

// The DejaVu files the data uses (all from fonts-dejavu-core).
constexpr const char* kSans = "DejaVuSans.ttf";
constexpr const char* kSansBold = "DejaVuSans-Bold.ttf";
constexpr const char* kMono = "DejaVuSansMono.ttf";
constexpr const char* kMonoBold = "DejaVuSansMono-Bold.ttf";
constexpr const char* kSerifBold = "DejaVuSerif-Bold.ttf";

// ---- Image writing --------------------------------------------------------------

// Writes a canvas through the texture loader's writer of the given format id
// (0 TGA, 3 PNG): 24-bit when `alpha` is false, else 32-bit.
void saveImage(Output& out, const std::string& name, const Canvas& c, bool alpha, int format = 0);
// Writes a canvas as a PNG file at path, outside the pack; false with a
// message in error when it cannot be written.
bool savePng(const Canvas& c, const std::string& path, bool alpha, std::string& error);
// Writes an uncompressed TGA with an 18-byte header, no identification field
// and the bottom row first, the layout the scenes read whole files in.
void writeRawTga(Output& out, const std::string& name, const Canvas& c, bool alpha);

// ---- Generators -------------------------------------------------------------------

// Each writes its files into the output; images are also collected into the
// review list when one is given.
struct Review {
    std::vector<std::pair<std::string, Canvas>> images;
};

// A layer file as the generator builds it: layers of keys, as in the file.
struct LayerKey {
    int t;
    float x, y;
    int curve; // 0 linear, 1 fast start, 2 slow start
    float angle, w, h;
    float r, g, b, a; // 0..255
};
struct LayerDef {
    std::string tex;
    std::string note; // second text of the layer: what it is
    int blend;
    std::vector<LayerKey> keys;
};
struct LayerFile {
    std::string name;
    std::vector<LayerDef> layers;
};

void makeImages(Output& out, Review* review);
// The program's icon: the show's emblem on a round white plate, size x size.
Canvas appIcon(int size);
// Writes every mesh; with a review, also pictures of each and of the posed walker.
void makeMeshes(Output& out, Review* review);
// Writes every layer file; with `made`, also hands back what was written.
void makeLayers(Output& out, std::vector<LayerFile>* made);
void makeShaders(Output& out);
// Writes the dialog files and their fonts; with a review, also previews of both.
void makeDialogs(Output& out, Review* review);
// Writes "music.ogg"; with `clip`, also hands back the song of the
// tutorial: the music's first 12 seconds, fading out over the last two.
void makeMusic(Output& out, std::vector<uint8_t>* clip = nullptr);
// Writes the tutorial's model (tutorial/lantern.obj with its MTL file and
// PNG texture) and song (tutorial/song.ogg) into `scenes`.
void makeTutorial(Output& scenes, const std::vector<uint8_t>& song);
// Writes the sample scenes of the 3D scene engine, their config file and the
// textures they name into `scenes` (not packed); reads the meshes and images
// that makeMeshes and makeImages put into `out`.
void makeScenes3D(Output& out, Output& scenes);
// A layer file drawn on the CPU at layer time t into a w x h picture of the
// 1280 x 720 layer space, over `under` (the frame copy "BUF0.JPG" shows
// `under` too); textures are looked up among the reviewed images. For review:
// it follows the layer renderer's keys, curves and blend modes, with image
// textures upright.
Canvas previewLayerFile(const LayerFile& file, float t, const Review& review, const Canvas& under,
                        int w, int h);
// Contact sheet of every reviewed image and of the layer files at a few of
// their key times, written as PNG to path.
bool writeSheet(const Review& review, const std::vector<LayerFile>& layers, const std::string& path,
                std::string& error);

} // namespace content
