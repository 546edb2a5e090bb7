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
#include <cstdlib>
#include <map>

#include "base/file.h"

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

// ---- Review pictures --------------------------------------------------------------

struct Element {
    std::string kind;
    std::map<std::string, std::string> a;
    int num(const char* k, int def = 0) const {
        auto it = a.find(k);
        return it == a.end() ? def : std::atoi(it->second.c_str());
    }
    std::string str(const char* k) const {
        auto it = a.find(k);
        return it == a.end() ? std::string() : it->second;
    }
};

// The elements of one of our files, in order (our files only: one element per
// tag, attribute values in double quotes).
std::vector<Element> elements(const std::string& xml) {
    std::vector<Element> out;
    size_t p = 0;
    while ((p = xml.find('<', p)) != std::string::npos) {
        size_t end = xml.find('>', p);
        std::string tag = xml.substr(p + 1, end - p - 1);
        p = end;
        if (tag.empty() || tag[0] == '?' || tag[0] == '/') continue;
        Element e;
        size_t i = tag.find_first_of(" \n");
        e.kind = tag.substr(0, i);
        while (i != std::string::npos && (i = tag.find('=', i)) != std::string::npos) {
            size_t k0 = tag.find_last_of(" \n", i) + 1;
            size_t q0 = tag.find('"', i), q1 = tag.find('"', q0 + 1);
            e.a[tag.substr(k0, i - k0)] = tag.substr(q0 + 1, q1 - q0 - 1);
            i = q1 + 1;
        }
        out.push_back(e);
    }
    return out;
}

Color hexColour(const std::string& s) {
    unsigned v = (unsigned)std::strtoul(s.c_str(), nullptr, 16);
    return {((v >> 24) & 255) / 255.0f, ((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f,
            (v & 255) / 255.0f};
}

// The dialog as the widget kinds draw it: window colour, frames, lines,
// labels, buttons with fill, border and centred text, check boxes and radio
// buttons with their box, mark and text. Every button is shown enabled.
Canvas previewDialog(const std::string& xml) {
    std::vector<Element> els = elements(xml);
    std::map<int, const Element*> byId;
    for (const Element& e : els)
        if (e.a.count("ID")) byId[e.num("ID")] = &e;
    const Element& win = els.front();
    Canvas c(win.num("WIDTH"), win.num("HEIGHT"), hexColour(win.str("BGCOLOR")));
    // Text at (x, y), or centred in the w x h box (vertically only when
    // `across` is false, as check boxes and radio buttons place it).
    auto text = [&](const Element& e, const Element* font, int x, int y, int w, int h, bool centre,
                    Color col, bool across = true) {
        std::string face = font->kind == "STYLE" ? font->str("FONT-PATH") : font->str("FONTNAME");
        int size = font->kind == "STYLE" ? font->num("FONT-SIZE") : font->num("SIZE");
        TextMask m = renderText(face, size, e.str("TITLE"));
        int tx = centre && across ? x + (w - m.w) / 2 : x, ty = centre ? y + (h - m.h) / 2 : y;
        drawMask(c, m, tx, ty, col);
    };
    for (const Element& e : els) {
        int x = e.num("X"), y = e.num("Y"), w = e.num("WIDTH"), h = e.num("HEIGHT");
        const Element* style = e.a.count("STYLE") ? byId[e.num("STYLE")] : nullptr;
        auto colour = [&](const char* own, const char* styled, const char* def) {
            if (e.a.count(own)) return hexColour(e.str(own));
            if (style && style->a.count(styled)) return hexColour(style->str(styled));
            return hexColour(def);
        };
        if (e.kind == "FRAME") {
            c.rect(x, y, x + w, y + h, colour("BGCOLOR", "BC", "334051FF"));
        } else if (e.kind == "LINE") {
            c.line(x, y + 0.5f, e.num("X2"), e.num("Y2") + 0.5f, 1,
                   colour("FGCOLOR", "FC", "79818EFF"));
        } else if (e.kind == "LABEL") {
            // A label's colour counts about four times over on screen: the
            // text is rendered in it, tinted with it and blended by itself.
            Color lc = hexColour(e.str("COLOR"));
            for (float* ch : {&lc.r, &lc.g, &lc.b})
                *ch = *ch * *ch * *ch * *ch;
            text(e, byId[e.num("FONTID")], x, y, w, h, false, lc);
        } else if (e.kind == "BUTTON" || e.kind == "CHECKBOX" || e.kind == "RADIOBUTTON") {
            Color bg = colour("BGCOLOR", "BC", "334051FF"),
                  fg = colour("FGCOLOR", "FC", "79818EFF");
            c.rect(x, y, x + w, y + h, bg);
            if (style) {
                c.rect(x, y, x + 1, y + h, hexColour(style->str("BLC")));
                c.rect(x, y, x + w, y + 1, hexColour(style->str("BTC")));
                c.rect(x + w - 1, y, x + w, y + h, hexColour(style->str("BTC")));
                c.rect(x, y + h - 1, x + w, y + h, hexColour(style->str("BBC")));
            }
            Color tc = colour("COLOR", "TC", "FFFFFFFF");
            if (e.kind == "BUTTON") {
                text(e, style, x, y, w, h, true, tc);
            } else {
                int top = y + (h - 10) / 2;
                c.rect(x + 5, top, x + 15, top + 10, fg);
                c.rect(x + 6, top + 1, x + 14, top + 9, bg);
                if (e.num("VALUE")) c.rect(x + 8, top + 3, x + 13, top + 8, fg);
                text(e, style, x + 20, y, w - 20, h, false, tc);
                // Vertically centred like the kind's text quad.
            }
        }
    }
    return c;
}

} // namespace

void makeDialogs(Output& out, Review* review) {
    // Set-up dialog, 520 x 400.
    std::string cfg = head("varlings", 520, 400);
    cfg += label(200, 24, 16, 256, 32, 3, "FFFFFFFF", "varlings");
    cfg += label(201, 26, 50, 320, 24, 4, "DCDFE4FF", "a machine that reboots itself");
    cfg += "<LINE X=\"16\" Y=\"76\" X2=\"504\" Y2=\"76\" DEPTH=\"1\" FGCOLOR=\"79818EFF\" />\n";

    cfg += frame(16, 86, 488, 118);
    cfg += label(202, 28, 92, 256, 20, 4, "E8EAEEFF", "display mode");
    static const char* res[10] = {"800 x 600",   "1024 x 768", "1280 x 720",  "1280 x 800",
                                  "1280 x 1024", "1440 x 900", "1600 x 1200", "1680 x 1050",
                                  "1920 x 1080", "1920 x 1200"};
    for (int i = 0; i < 10; i++)
        cfg += widget("BUTTON", 101 + i, 26 + (i % 5) * 95, 118 + (i / 5) * 38, 90, 28, res[i]);

    cfg += frame(16, 214, 236, 124);
    cfg += label(203, 28, 220, 200, 20, 4, "E8EAEEFF", "texture quality");
    static const char* quality[3] = {"high", "medium", "low"};
    for (int i = 0; i < 3; i++)
        cfg += widget("RADIOBUTTON", 115 + i, 28, 246 + i * 28, 212, 26, quality[i],
                      i == 0 ? " GID=\"1\" VALUE=\"1\"" : " GID=\"1\" VALUE=\"0\"");

    cfg += frame(268, 214, 236, 124);
    cfg += label(204, 280, 220, 200, 20, 4, "E8EAEEFF", "options");
    cfg += widget("CHECKBOX", 120, 280, 246, 212, 26, "no sound", " VALUE=\"0\"");
    cfg += widget("CHECKBOX", 121, 280, 274, 212, 26, "vertical sync", " VALUE=\"1\"");
    cfg += widget("CHECKBOX", 122, 280, 302, 212, 26, "windowed", " VALUE=\"0\"");

    cfg += widget("BUTTON", 23, 268, 352, 112, 32, "quit");
    cfg += widget("BUTTON", 1000, 392, 352, 112, 32, "start",
                  " BGCOLOR=\"4A5870FF\" OCOLOR=\"F26A1BFF\"");
    out.write("cfg.xml", cfg);
    if (review) review->images.emplace_back("cfg.xml (preview)", previewDialog(cfg));

    // Message box, 520 x 150: one line of up to about 70 characters.
    std::string box = head("varlings", 520, 150);
    box += label(201, 20, 16, 256, 24, 3, "FFFFFFFF", "varlings");
    box += "<LINE X=\"16\" Y=\"48\" X2=\"504\" Y2=\"48\" DEPTH=\"1\" FGCOLOR=\"79818EFF\" />\n";
    box += label(100, 20, 58, 480, 40, 4, "F4F5F7FF", "");
    box += widget("BUTTON", 23, 392, 106, 112, 30, "OK");
    out.write("msgbox.xml", box);
    if (review) {
        // The box as it shows a message.
        std::string shown = box;
        std::string from = "ID=\"100\"", title = "TITLE=\"\"";
        size_t at = shown.find(title, shown.find(from));
        shown.replace(at, title.size(), "TITLE=\"File not found: envmap.ps.\"");
        review->images.emplace_back("msgbox.xml (preview)", previewDialog(shown));
    }

    // The faces the two files name, copied from the distribution's fonts.
    for (const char* f : {kSans, kSansBold}) {
        std::string src = fontDir() + "/" + f;
        std::vector<uint8_t> data;
        if (SYS_FileReadWholeDisk(src.c_str(), &data) != 0) {
            out.fail("varlings-data: missing font file " + src);
            return;
        }
        out.write(f, data.data(), data.size());
    }
}

} // namespace content
