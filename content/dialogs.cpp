// The widget files of the set-up dialog ("cfg.xml") and the message box
// ("msgbox.xml"), and the font files they name.
//
// Both files are flat sequences of elements read by the widget system: the
// WINDOW first, then styles and fonts, then the widgets, each later element
// drawn over the earlier ones. The ids the program gives meaning to are fixed
// (resolution buttons 101 to 110, texture-quality radio buttons 115 to 117,
// check boxes 120 to 122, start 1000, quit 23; the message label 100 and its
// OK button 23); every other element is layout. The files use the dialog
// family of blue-greys (212B3B window, 334051 panels, 79818E lines) and the
// DejaVu faces, which are copied into the data under the names the files use:
// the widget system registers a face under its file name, so FONTNAME, NAME
// and FONT-PATH all carry that same name. The XML reader knows no comments,
// so the files carry none.
#include "content/content.h"

#include <cstdio>

namespace content {

namespace {

// Shared head of both files: window, the panel and button style, the heading font.
std::string head(const std::string& title, int w, int h) {
    char b[1024];
    std::snprintf(
        b, sizeof b,
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<WINDOW ID=\"1\" TITLE=\"%s\" WIDTH=\"%d\" HEIGHT=\"%d\" BGCOLOR=\"212B3BFF\" />\n"
        "<STYLE ID=\"2\" FONT-PATH=\"%s\" FONT-SIZE=\"13\" FONT-ENCODING=\"ISO-8859-1\"\n"
        "       TEXT-HALIGN=\"left\" TEXT-VALIGN=\"top\"\n"
        "       BC=\"334051FF\" FC=\"79818EFF\" OC=\"4A5870FF\" TC=\"E4E6EAFF\"\n"
        "       BTC=\"79818EFF\" BLC=\"79818EFF\" BBC=\"171E29FF\" BRC=\"171E29FF\" />\n"
        "<FONT ID=\"3\" FONTNAME=\"%s\" NAME=\"%s\" SIZE=\"22\" BOLD=\"true\" "
        "ENCODING=\"ISO-8859-1\" />\n"
        "<FONT ID=\"4\" FONTNAME=\"%s\" NAME=\"%s\" SIZE=\"12\" ENCODING=\"ISO-8859-1\" />\n",
        title.c_str(), w, h, kSans, kSansBold, kSansBold, kSans, kSans);
    return b;
}

std::string label(int id, int x, int y, int w, int h, int font, const char* colour,
                  const std::string& text) {
    char b[512];
    std::snprintf(b, sizeof b,
                  "<LABEL ID=\"%d\" X=\"%d\" Y=\"%d\" WIDTH=\"%d\" HEIGHT=\"%d\" FONTID=\"%d\" "
                  "COLOR=\"%s\" TITLE=\"%s\" />\n",
                  id, x, y, w, h, font, colour, text.c_str());
    return b;
}

std::string frame(int x, int y, int w, int h) {
    char b[256];
    std::snprintf(b, sizeof b,
                  "<FRAME X=\"%d\" Y=\"%d\" WIDTH=\"%d\" HEIGHT=\"%d\" BGCOLOR=\"2A3546FF\" "
                  "FGCOLOR=\"79818EFF\" />\n",
                  x, y, w, h);
    return b;
}

std::string widget(const char* kind, int id, int x, int y, int w, int h, const std::string& text,
                   const char* extra = "") {
    char b[512];
    std::snprintf(b, sizeof b,
                  "<%s ID=\"%d\" STYLE=\"2\" X=\"%d\" Y=\"%d\" WIDTH=\"%d\" HEIGHT=\"%d\" "
                  "TITLE=\"%s\"%s />\n",
                  kind, id, x, y, w, h, text.c_str(), extra);
    return b;
}

} // namespace

void makeDialogs(Output& out) {
    // Set-up dialog, 520 x 400.
    std::string cfg = head("varlings", 520, 400);
    cfg += label(200, 24, 16, 256, 32, 3, "F2F3F5FF", "varlings");
    cfg += label(201, 26, 50, 320, 24, 4, "9AA1ACFF", "a machine that reboots itself");
    cfg += "<LINE X=\"16\" Y=\"76\" X2=\"504\" Y2=\"76\" DEPTH=\"1\" FGCOLOR=\"79818EFF\" />\n";

    cfg += frame(16, 86, 488, 118);
    cfg += label(202, 28, 92, 256, 20, 4, "B8BEC7FF", "display mode");
    static const char* res[10] = {"800 x 600",   "1024 x 768", "1280 x 720",  "1280 x 800",
                                  "1280 x 1024", "1440 x 900", "1600 x 1200", "1680 x 1050",
                                  "1920 x 1080", "1920 x 1200"};
    for (int i = 0; i < 10; i++)
        cfg += widget("BUTTON", 101 + i, 28 + (i % 5) * 94, 118 + (i / 5) * 38, 88, 28, res[i]);

    cfg += frame(16, 214, 236, 124);
    cfg += label(203, 28, 220, 200, 20, 4, "B8BEC7FF", "texture quality");
    static const char* quality[3] = {"high", "medium", "low"};
    for (int i = 0; i < 3; i++)
        cfg += widget("RADIOBUTTON", 115 + i, 28, 246 + i * 28, 212, 26, quality[i],
                      i == 0 ? " GID=\"1\" VALUE=\"1\"" : " GID=\"1\" VALUE=\"0\"");

    cfg += frame(268, 214, 236, 124);
    cfg += label(204, 280, 220, 200, 20, 4, "B8BEC7FF", "options");
    cfg += widget("CHECKBOX", 120, 280, 246, 212, 26, "no sound", " VALUE=\"0\"");
    cfg += widget("CHECKBOX", 121, 280, 274, 212, 26, "vertical sync", " VALUE=\"1\"");
    cfg += widget("CHECKBOX", 122, 280, 302, 212, 26, "windowed", " VALUE=\"0\"");

    cfg += widget("BUTTON", 23, 268, 352, 112, 32, "quit");
    cfg += widget("BUTTON", 1000, 392, 352, 112, 32, "start",
                  " BGCOLOR=\"4A5870FF\" OCOLOR=\"F26A1BFF\"");
    out.write("cfg.xml", cfg);

    // Message box, 440 x 150.
    std::string box = head("varlings", 440, 150);
    box += label(201, 20, 16, 256, 24, 3, "F2F3F5FF", "varlings");
    box += "<LINE X=\"16\" Y=\"48\" X2=\"424\" Y2=\"48\" DEPTH=\"1\" FGCOLOR=\"79818EFF\" />\n";
    box += label(100, 20, 58, 400, 40, 4, "E4E6EAFF", "");
    box += widget("BUTTON", 23, 312, 106, 112, 30, "OK");
    out.write("msgbox.xml", box);

    // The faces the two files name, copied from the distribution's fonts.
    for (const char* f : {kSans, kSansBold}) {
        std::string src = fontDir() + "/" + f;
        FILE* in = std::fopen(src.c_str(), "rb");
        if (!in) {
            out.fail("varlings-data: missing font file " + src);
            return;
        }
        std::vector<uint8_t> data;
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
            data.insert(data.end(), buf, buf + n);
        std::fclose(in);
        out.write(f, data.data(), data.size());
    }
}

} // namespace content
