// The layer files (".ife") of the show and the two shader sources.
//
// A layer file is text: the layer count, a second header value, then per
// layer its texture name, two free texts, the key count, the blend mode and
// one line per key with eleven blank-separated numbers (time, centre x, centre
// y, curve, angle, width, height, red, green, blue, alpha). Layer space is
// 1280 x 720 with the origin at the bottom left. The files are built here from
// Layer records and written with a "#" comment saying what each one is for.
//
// What the scenes rely on is kept here on purpose:
// - whiteflash.ife is opaque white from 0 to 100 and clear by 500, and uses only
//   blend mode 2, so what scenes draw after it without setting the blend state
//   (the logo mosaic, the logo break-up, the walker's floor) stays visible;
// - film.ife ends with a blend-mode-2 layer for the same reason (the rewind's
//   grey and black dots follow it);
// - fact.ife has three keys on layer 0 (the metaball scene rewrites them and
//   the texture per card, so the layer names a picture), noise.ife two or more (the end moves keys
//   0 and 1), reboot.ife has a textured layer 2 (the reboot scene sets its filtering);
// - vlglogo.ife and mainlogo.ife carry the logo textures on their first layers;
// - "BUF0.JPG" is the frame copy: the blur and anaglyph files and film.ife
//   work on it.
#include "content/content.h"

#include <cmath>
#include <cstdio>

namespace content {

namespace {

using Key = LayerKey;
using Layer = LayerDef;

// Files made so far, for the review sheet (null when no sheet is wanted).
std::vector<LayerFile>* g_made = nullptr;

std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    std::string s = b;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string ifeText(const std::string& comment, const std::vector<Layer>& layers) {
    std::string s = "# " + comment + "\n";
    s += std::to_string(layers.size()) + "\n0\n";
    for (const Layer& l : layers) {
        s += l.tex + "\n" + (l.note.empty() ? "-" : l.note) + "\n-\n";
        s += std::to_string(l.keys.size()) + "\n" + std::to_string(l.blend) + "\n";
        for (const Key& k : l.keys) {
            s += std::to_string(k.t) + " " + num(k.x) + " " + num(k.y) + " " +
                 std::to_string(k.curve) + " " + num(k.angle) + " " + num(k.w) + " " + num(k.h) +
                 " " + num(k.r) + " " + num(k.g) + " " + num(k.b) + " " + num(k.a) + "\n";
        }
    }
    return s;
}

// A key with a colour given as 0xRRGGBB.
Key key(int t, float x, float y, float w, float h, int rgbHex, float a, int curve = 0,
        float angle = 0) {
    return {t,
            x,
            y,
            curve,
            angle,
            w,
            h,
            (float)((rgbHex >> 16) & 255),
            (float)((rgbHex >> 8) & 255),
            (float)(rgbHex & 255),
            a};
}
// Full-screen key.
Key screen(int t, int rgbHex, float a, int curve = 0) {
    return key(t, 640, 360, 1280, 720, rgbHex, a, curve);
}

void emit(Output& out, const std::string& name, const std::string& comment,
          const std::vector<Layer>& layers) {
    out.write(name, ifeText(comment, layers));
    if (g_made) g_made->push_back({name, layers});
}

// Title card of a scene: an accent bar and the word, bottom left, static.
// Over a scene that fills the whole frame (the greetings' rows of cubes reach
// the corner) the card stands on a white band, so the word never runs into
// what is behind it.
void titleCard(Output& out, const std::string& word, bool band = false) {
    std::vector<Layer> ls;
    if (band) ls.push_back({"white.tga", "band", 2, {key(0, 276, 92, 488, 112, 0xFFFFFF, 235)}});
    ls.push_back({"white.tga", "accent bar", 2, {key(0, 66, 92, 10, 84, kAccent, 255)}});
    ls.push_back({word + ".tga", "title", 2, {key(0, 338, 92, 512, 128, 0xFFFFFF, 255)}});
    emit(out, word + ".ife", "title card " + word + ", drawn at time 0 over its scene", ls);
}

// Several shifted, semi-transparent copies of the frame copy. The shift grows
// from 0 at time 0 to `spread` at time 1000. `first` is the opacity weight of
// the first copy: 1 gives an opaque average, 2 lays the blur over the picture.
std::vector<Layer> blurLayers(bool vertical, float spread, int first) {
    std::vector<Layer> ls;
    const int n = 8;
    for (int k = 0; k < n; k++) {
        float off = (k - (n - 1) / 2.0f) * spread / (n - 1);
        float a = 255.0f / (k + first);
        Key k0 = screen(0, 0xFFFFFF, a), k1 = screen(1000, 0xFFFFFF, a);
        (vertical ? k1.y : k1.x) += off;
        // Grown by twice the shift, so the copy still covers the frame's
        // edges and the blur leaves no lighter strip along them.
        (vertical ? k1.h : k1.w) += 2 * std::fabs(off);
        ls.push_back({"BUF0.JPG", "copy " + std::to_string(k), 2, {k0, k1}});
    }
    return ls;
}

constexpr int kWhite = 0xFFFFFF, kBlack = 0x000000;

// The loading screen, the fade-in from white, the end screen and its static.
void emitScreens(Output& out) {
    emit(out, "loading.ife", "loading screen, authored for layer times 0 to 1000",
         {{"white.tga", "paper", 0, {screen(0, kPaper, 255)}},
          {"loadtitle.tga",
           "title",
           2,
           {key(0, 640, 420, 512, 128, kWhite, 0), key(150, 640, 410, 512, 128, kWhite, 255, 1),
            key(1000, 640, 410, 512, 128, kWhite, 255)}},
          {"white.tga", "track", 2, {key(0, 640, 300, 800, 4, kMist, 255)}},
          {"white.tga",
           "bar",
           2,
           {key(0, 240, 300, 0, 4, kInk, 255), key(1000, 640, 300, 800, 4, kInk, 255)}},
          {"white.tga",
           "head",
           2,
           {key(0, 240, 300, 12, 12, kAccent, 255, 0, 0),
            key(1000, 1040, 300, 12, 12, kAccent, 255, 0, 720)}}});

    // The show opens on the loading screen's white and settles into the
    // light grey room of the metaballs: opaque, because the frame behind it
    // is the black the surface was lit on. Dark reflections read on it, and
    // the additive burst still brightens it.
    // The stage in the middle of the room grows as the camera closes in on
    // the surface (its distance falls from 53 to 1 units between layer
    // times 0 and 7520), keeping its ring about twice the surface's size.
    auto stageKey = [](int t, float size, float a) {
        return key(t, 640, 360, size, size, kWhite, a);
    };
    emit(out, "white_fadein.ife",
         "the show fades in from white to the grey room and its stage, 0 to 1000",
         {{"white.tga", "room", 2, {screen(0, kWhite, 255, 2), screen(1000, kMist, 255)}},
          {"stage.tga",
           "stage",
           2,
           {stageKey(0, 273, 160), stageKey(1000, 314, 255), stageKey(2261, 387, 255),
            stageKey(3348, 484, 255), stageKey(4797, 726, 255), stageKey(6246, 1452, 200)}}});

    emit(out, "endscreen.ife", "end screen, layer time = ms since the end began (0 to 15000)",
         {{"white.tga", "backdrop", 0, {screen(0, kWhite, 255)}},
          {"white.tga",
           "accent rule",
           2,
           {key(300, 640, 392, 0, 4, kAccent, 255, 1), key(1500, 640, 392, 900, 4, kAccent, 255)}},
          {"endtitle.tga",
           "title",
           2,
           {key(500, 640, 520, 1024, 256, kWhite, 0, 1),
            key(2000, 640, 500, 1024, 256, kWhite, 255)}},
          {"endtext.tga",
           "credits",
           2,
           {key(2500, 640, 250, 1024, 256, kWhite, 0),
            key(4000, 640, 250, 1024, 256, kWhite, 255)}}});

    emit(out, "noise.ife", "static over the end; keys 0 and 1 of layer 0 are moved every frame",
         {{"noise.tga",
           "static",
           2,
           {key(0, 640, 360, 2600, 1460, kWhite, 0), key(1000, 640, 360, 2600, 1460, kWhite, 120),
            key(1500, 640, 360, 2600, 1460, kWhite, 200)}},
          {"white.tga",
           "tracking bar",
           2,
           {key(0, 640, 760, 1280, 36, kWhite, 90), key(500, 640, -40, 1280, 36, kWhite, 90),
            key(501, 640, 760, 1280, 36, kWhite, 90), key(1000, 640, -40, 1280, 36, kWhite, 120),
            key(1001, 640, 760, 1280, 36, kWhite, 120),
            key(1500, 640, -40, 1280, 36, kWhite, 160)}}});
}

// Overlays over the frame: the blurs, the fact brackets and the instrument read-outs.
void emitOverlays(Output& out) {
    emit(out, "v_blur.ife", "vertical blur of the frame copy (full at 1000)",
         blurLayers(true, 28, 1));
    emit(out, "h_blur.ife",
         "horizontal blur of the frame copy laid over the picture (full at 1000)",
         blurLayers(false, 40, 2));

    emit(out, "facts1.ife", "corner brackets of a fact card",
         {{"white.tga",
           "top",
           2,
           {key(0, 640, 620, 900, 3, kInk, 200), key(1000, 640, 640, 1100, 3, kInk, 0)}},
          {"white.tga",
           "bottom",
           2,
           {key(0, 640, 100, 900, 3, kInk, 200), key(1000, 640, 80, 1100, 3, kInk, 0)}}});

    emit(out, "test.ife", "instrument overlay: frame, ticks and read-outs (drawn at 0 and 500)",
         {{"hud.tga",
           "read-outs",
           2,
           {key(0, 640, 360, 1280, 640, kWhite, 255), key(1000, 640, 360, 1280, 640, kWhite, 150)}},
          {"white.tga", "left rule", 2, {key(0, 24, 360, 2, 560, kSteel, 160)}},
          {"white.tga", "right rule", 2, {key(0, 1256, 360, 2, 560, kSteel, 160)}}});

    emit(out, "test2.ife", "instrument overlay, second variant",
         {{"hud.tga",
           "read-outs",
           2,
           {key(0, 640, 360, 1280, 640, kAccent, 200),
            key(1000, 640, 360, 1280, 640, kAccent, 0)}}});
}

// The fact card template, the fades and the flash.
void emitCardsAndFades(Output& out) {
    // Card template: key 0 at the card's place, key 1 holding there, key 2 in
    // the centre (the scene rewrites centres, angles, key 1's alpha and key
    // 2's size). 1000 units are 3.45 seconds. The cards stay small beside
    // the surface on its stage: a held card is 250 units, so at its place
    // (256 to 384 or 896 to 1024 across) it keeps clear of the middle.
    // The layer names a real picture: a layer named "white.tga" is drawn
    // untextured whatever texture the scene puts into it.
    emit(out, "fact.ife", "fact card template: flies in, holds, shrinks into the centre",
         {{"f8.tga",
           "card (texture set per card)",
           2,
           {key(0, 640, 360, 520, 520, kWhite, 0, 1), key(280, 640, 360, 250, 250, kWhite, 192, 2),
            key(1000, 640, 360, 0, 0, kWhite, 0)}}});

    emit(out, "blackfadeout.ife", "fade to black over the frame, 0 to 1000",
         {{"white.tga", "black", 2, {screen(0, kBlack, 0), screen(1000, kBlack, 255)}}});

    emit(out, "eparty.ife", "the opening washes out to white while the balls melt",
         {{"white.tga", "wash", 2, {screen(0, kWhite, 0, 2), screen(1000, kWhite, 255)}},
          {"eparty.tga",
           "caption",
           2,
           {key(0, 640, 330, 1024, 128, kAccent, 0), key(350, 640, 350, 1024, 128, kAccent, 255, 1),
            key(800, 640, 360, 1024, 128, kAccent, 255),
            key(1000, 640, 370, 1024, 128, kAccent, 0)}}});

    // The flash holds full white for its first 100 ms: the object row draws
    // it at 100 as its backdrop over black, and the row sits on white like
    // the rest of the show instead of on the grey a fading flash would give.
    emit(out, "whiteflash.ife", "white flash: opaque white from 0 to 100, clear by 500",
         {{"white.tga",
           "flash",
           2,
           {screen(0, kWhite, 255), screen(100, kWhite, 255, 1), screen(500, kWhite, 0)}}});
}

// The logos, the retro overlay, the anaglyph, the gauge and the title cards.
void emitLogosAndParts(Output& out) {
    emit(out, "vlglogo.ife", "the emblem (its texture is the mosaic sprite)",
         {{"vlglogo.tga", "emblem", 2, {key(0, 640, 360, 512, 512, kWhite, 255)}}});
    emit(out, "mainlogo.ife", "the title logo (its texture is the logo sprite)",
         {{"Mainlogo.tga", "logo", 2, {key(0, 640, 360, 2048, 1024, kWhite, 255)}}});

    emit(
        out, "retro.ife", "video overlay of the retro part, drawn at 0, 200, 300 and 400",
        {{"scanlines.tga", "scan lines", 5, {screen(0, 0x303030, 255), screen(400, 0x484848, 255)}},
         {"retrotag.tga",
          "tag",
          2,
          {key(0, 190, 660, 256, 64, kWhite, 255), key(200, 1090, 660, 256, 64, kAccent, 255),
           key(300, 1090, 60, 256, 64, kWhite, 255), key(400, 190, 60, 256, 64, kAccent, 255)}}});

    // The two copies grow as they part, each by twice its shift, so both
    // always cover the whole frame: the picture swells slightly as it splits
    // instead of uncovering a red strip at one edge and a cyan one at the other.
    const float shift = 24, grownW = 1280 + 2 * shift, grownH = grownW * 720 / 1280;
    emit(out, "anaglyph.ife", "red and cyan copies of the frame copy moving apart with time",
         {{"white.tga", "black", 0, {screen(0, kBlack, 255)}},
          {"BUF0.JPG",
           "red",
           1,
           {screen(0, 0xFF0000, 255), key(400, 640 - shift, 360, grownW, grownH, 0xFF0000, 255)}},
          {"BUF0.JPG",
           "cyan",
           1,
           {screen(0, 0x00FFFF, 255), key(400, 640 + shift, 360, grownW, grownH, 0x00FFFF, 255)}}});

    emit(out, "porg.ife", "one-second loop: the spinning gauge in the corner",
         {{"porg.tga",
           "gauge",
           2,
           {key(0, 1196, 84, 96, 96, kWhite, 230, 0, 0),
            key(1000, 1196, 84, 96, 96, kWhite, 230, 0, -360)}},
          {"white.tga",
           "pulse",
           2,
           {key(0, 1196, 84, 8, 8, kAccent, 255, 1), key(150, 1196, 84, 22, 22, kAccent, 255, 2),
            key(1000, 1196, 84, 8, 8, kAccent, 255)}}});

    for (const char* w : {"research", "redesign", "recycle", "restart", "respect", "ready"})
        titleCard(out, w, std::string(w) == "respect");
}

// The reboot, the blast and the old film of the rewind.
void emitRebootAndRewind(Output& out) {
    // The reboot's tiles carry the walker's white frame, so they fly over a
    // mid grey room; they land on the dark glass of the machine's monitor,
    // where the boot picture then lights up. The blue of the boot screen is
    // only in the tiles' colours and, at the end, in the picture itself.
    emit(out, "reboothatter.ife", "backdrop of the reboot: a grey room with the monitor off",
         {{"rebootroom.tga", "room and monitor", 0, {screen(0, kWhite, 255)}}});

    emit(out, "reboot.ife",
         "the boot screen comes up (layer 2's texture is switched to linear filtering)",
         {{"boot.tga",
           "boot screen",
           2,
           {key(0, 640, 360, 1024, 512, kWhite, 0), key(800, 640, 360, 1024, 512, kWhite, 255)}},
          {"white.tga",
           "power-on flash",
           2,
           {key(0, 640, 360, 1280, 4, kWhite, 255, 1), key(120, 640, 360, 1280, 720, kWhite, 160),
            key(300, 640, 360, 1280, 720, kWhite, 0)}},
          {"crt.tga", "tube", 2, {screen(0, kWhite, 0), screen(600, kWhite, 255)}}});

    // The caption sits on its own dark label above the monitor and pulses
    // without ever going out, so the tiles flying past it never hide it.
    emit(out, "reboot2.ife", "reboot caption and progress, 0 to 1000 over the pattern",
         {{"reboottxt.tga",
           "caption",
           2,
           {key(0, 640, 664, 512, 64, kWhite, 255), key(100, 640, 664, 512, 64, kWhite, 170),
            key(200, 640, 664, 512, 64, kWhite, 255), key(300, 640, 664, 512, 64, kWhite, 170),
            key(400, 640, 664, 512, 64, kWhite, 255), key(500, 640, 664, 512, 64, kWhite, 170),
            key(600, 640, 664, 512, 64, kWhite, 255), key(1000, 640, 664, 512, 64, kWhite, 255)}},
          {"white.tga",
           "progress",
           2,
           {key(0, 240, 40, 0, 6, kAccent, 255), key(1000, 640, 40, 800, 6, kAccent, 255)}}});

    emit(out, "robb.ife", "explosion sprite growing and fading",
         {{"robbanas.tga",
           "blast",
           1,
           {key(0, 640, 360, 64, 64, kWhite, 255, 1),
            key(1000, 640, 360, 1400, 1400, kBlack, 255)}}});

    emit(out, "film.ife",
         "old film over the frame copy during the rewind; the last layer blends normally",
         {{"BUF0.JPG", "picture", 0, {screen(0, 0xFFEBD2, 255)}},
          {"grain.tga", "grain", 5, {screen(0, 0x505050, 255)}},
          {"filmframe.tga", "gate", 2, {screen(0, kWhite, 255)}}});
}

} // namespace

void makeLayers(Output& out, std::vector<LayerFile>* made) {
    g_made = made;
    emitScreens(out);
    emitOverlays(out);
    emitCardsAndFades(out);
    emitLogosAndParts(out);
    emitRebootAndRewind(out);
}

void makeShaders(Output& out) {
    // Reflection in a sphere map: the view-space reflection vector picks the
    // texel, so whatever texture the scene binds (the frame copy, the
    // environment picture, the blast sprite) appears mirrored on the surface.
    out.write("envmap.vs", "// Environment mapping: passes the view-space normal and position.\n"
                           "varying vec3 vNormal;\n"
                           "varying vec3 vView;\n"
                           "void main()\n"
                           "{\n"
                           "    vNormal = gl_NormalMatrix * gl_Normal;\n"
                           "    vec4 p = gl_ModelViewMatrix * gl_Vertex;\n"
                           "    vView = p.xyz;\n"
                           "    gl_FrontColor = gl_Color;\n"
                           "    gl_Position = ftransform();\n"
                           "}\n");
    out.write("envmap.ps",
              "// Environment mapping: sphere-map lookup of the reflected view ray.\n"
              "uniform sampler2D EnvMap;\n"
              "varying vec3 vNormal;\n"
              "varying vec3 vView;\n"
              "void main()\n"
              "{\n"
              "    vec3 n = normalize(vNormal);\n"
              "    vec3 r = reflect(normalize(vView), n);\n"
              "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
              "    vec2 uv = r.xy / max(m, 0.0001) + 0.5;\n"
              "    // Where the reflection is dark, a second, narrow look along the\n"
              "    // view axis fills it in: a small object in a copy of its own\n"
              "    // frame then mirrors its lit self, not the black around it.\n"
              "    vec3 wide = texture2D(EnvMap, uv).rgb;\n"
              "    vec3 near = texture2D(EnvMap, 0.5 + (uv - 0.5) * 0.12).rgb;\n"
              "    vec3 env = wide + (vec3(1.0) - wide) * near * 0.5;\n"
              "    float rim = pow(1.0 - abs(n.z), 2.0);\n"
              "    // A studio light above left and a sheen at grazing angles, laid\n"
              "    // over the reflection where it is dark, so a surface that mirrors\n"
              "    // black (a small blob in a frame copy that is mostly black) still\n"
              "    // shows its shape as glossy black.\n"
              "    vec3 l = normalize(vec3(-0.45, 0.6, 0.66));\n"
              "    float gloss = pow(max(dot(r, l), 0.0), 24.0);\n"
              "    vec3 shine = vec3(0.95 * gloss + 0.45 * rim);\n"
              "    vec3 c = env * (0.8 + 0.3 * rim);\n"
              "    gl_FragColor = vec4(c + shine * (vec3(1.0) - min(c, 1.0)), gl_Color.a);\n"
              "}\n");
}

} // namespace content
