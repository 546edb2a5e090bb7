// The widget system with sets written by the tests themselves: the loader's
// rules (references to later elements, letter case, VALUE kinds, repeated
// attributes, unknown names), texture names that never repeat, every kind
// drawn and read back from the window, and real pointer and keyboard input
// through XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/widget/widget_test_util.h"

namespace {

using wdgtest::Grab;
using wdgtest::Hex;
using wdgtest::Rgba;
using wdgtest::Shot;

// The head of most sets: a 320 x 200 window at (100, 100) and a font.
std::string Head(const std::string& more = "") {
    return "<WINDOW ID=\"1\" TITLE=\"test\" X=\"100\" Y=\"100\" WIDTH=\"320\" HEIGHT=\"200\" " +
           more + "/>\n<FONT ID=\"2\" FONTNAME=\"" + wdgtest::kSans + "\" NAME=\"" +
           wdgtest::kSans + "\" SIZE=\"14\" ENCODING=\"ISO-8859-1\" />\n";
}

class Widgets : public ::testing::Test {
  protected:
    void SetUp() override {
        wdgtest::StartFramework();
        mark = wmtest::LogMark();
    }
    void TearDown() override {
        for (WdgSet* s : sets)
            wdgUnload(s);
    }
    WdgSet* Load(const std::string& xml) {
        WdgSet* set = wdgLoad(0, xml.c_str());
        EXPECT_NE(set, nullptr);
        if (set) sets.push_back(set);
        return set;
    }
    // Shows the set and lets the first frames through.
    WdgSet* Shown(const std::string& xml) {
        WdgSet* set = Load(xml);
        if (!set) return nullptr;
        wdgShow(set);
        for (int i = 0; i < 3; ++i)
            wdgProcess(set);
        return set;
    }
    // Moves the real pointer to window coordinates and pumps until the
    // widget's hover flag says it arrived (or left).
    bool Point(WdgSet* set, int x, int y, WdgWidget* w, int hover) {
        user.Move(100 + x, 100 + y);
        return wmtest::PumpUntil([&] {
            wdgProcess(set);
            return w->hover == hover;
        });
    }
    void Pump(WdgSet* set, int ms = 150) {
        wmtest::PumpUntil(
            [&] {
                wdgProcess(set);
                return false;
            },
            ms);
    }
    size_t mark = 0;
    std::vector<WdgSet*> sets;
    wmtest::User user;
};

TEST_F(Widgets, ReferencesMustPointBackwards) {
    WdgSet* set = Load("<window id=\"1\" width=\"64\" height=\"64\" />\n"
                       "<button id=\"10\" style=\"30\" title=\"a\" />\n" // STYLE 30 comes later
                       "<label id=\"11\" fontid=\"31\" title=\"b\" />\n" // FONT 31 comes later
                       "<Style ID=\"30\" BC=\"FF0000FF\" />\n"
                       "<FONT ID=\"31\" FONTNAME=\"" +
                       wdgtest::kSans + "\" NAME=\"" + wdgtest::kSans +
                       "\" SIZE=\"10\" ENCODING=\"UTF8\" />\n"
                       "<BUTTON ID=\"12\" STYLE=\"30\" TITLE=\"c\" />\n"
                       "<LABEL ID=\"13\" FONTID=\"31\" TITLE=\"d\" />\n"
                       "<BUTTON ID=\"14\" STYLE=\"31\" TITLE=\"e\" />\n" // a FONT is no style
                       "<CHECKBOX ID=\"15\" FONTID=\"30\" TITLE=\"f\" />\n"
                       "<UNKNOWN ID=\"16\" />\n");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(errGetLastError(), 0);
    std::vector<int> ids;
    for (SYS_List_t* n = set; n; n = n->next)
        ids.push_back(static_cast<WdgWidget*>(n->data)->id);
    // Lower-case element names load; the unknown element is ignored; the
    // style-less checkbox takes the font of STYLE 30 (none) without failing.
    EXPECT_EQ(ids, (std::vector<int>{1, 30, 31, 12, 13}));
    EXPECT_EQ(wdgFind(set, 12)->style.background[0], 1.0f);
    EXPECT_EQ(wdgFind(set, 13)->style.font, wdgFind(set, 31)->style.font);
    EXPECT_EQ(wdgFind(set, 10), nullptr);
    EXPECT_EQ(errGetLastError(), 14);
    EXPECT_EQ(wmtest::LogLines("! requested item isn't style.", mark).size(), 2u);
    EXPECT_EQ(wmtest::LogLines("[widget][label][", mark).size() >= 1, true);
    EXPECT_EQ(wmtest::LogLines("! font id not found.", mark).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("! requested font do not be there.", mark).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("! error in initialization: button", mark).size(), 1u);
    EXPECT_EQ(wmtest::LogLines("! error in initialization: BUTTON", mark).size(), 1u);
}

// A STYLE or FONT that copies another style takes its font pointer along;
// whether it then loads or is refused, only the owner may free that font.
TEST_F(Widgets, AStyleCopyNeverFreesItsSourcesFont) {
    const std::string style2 = "<STYLE ID=\"2\" FONT-PATH=\"" + wdgtest::kSans +
                               "\" FONT-SIZE=\"12\" FONT-ENCODING=\"ISO-8859-1\" />\n";
    WdgSet* set = Load("<WINDOW ID=\"1\" WIDTH=\"64\" HEIGHT=\"64\" />\n" + style2 +
                       "<STYLE ID=\"3\" STYLE=\"2\" ENCODING=\"NO-SUCH\" />\n" // refused
                       "<FONT ID=\"4\" STYLE=\"2\" ENCODING=\"NO-SUCH\" />\n"  // refused
                       "<STYLE ID=\"5\" STYLE=\"2\" BC=\"FF0000FF\" />\n"      // loads
                       "<LABEL ID=\"6\" FONTID=\"2\" TITLE=\"x\" />\n");
    ASSERT_NE(set, nullptr);
    FtFont* font = wdgFind(set, 2)->style.font;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(wdgFind(set, 3), nullptr);
    EXPECT_EQ(wdgFind(set, 4), nullptr);
    ASSERT_NE(wdgFind(set, 5), nullptr);
    EXPECT_NE(wdgFind(set, 5)->style.font, font); // its own, made from the copied path
    EXPECT_EQ(wdgFind(set, 6)->style.font, font);
    // The refused copies left style 2's font a live block.
    EXPECT_GT(SYS_MemSize(font), 0);
}

TEST_F(Widgets, AttributesReadAsTheirKindsSay) {
    WdgSet* set = Load("<WINDOW ID=\"1\" WIDTH=\"64\" HEIGHT=\"64\" BGFILTER=\"bilinear\" />\n"
                       "<LABEL ID=\"2\" VALUE=\"0.5\" />\n"
                       "<LABEL ID=\"3\" VALUE=\"3\" />\n"
                       "<LABEL ID=\"4\" VALUE=\"-3\" />\n"
                       "<LABEL ID=\"5\" VALUE=\"\" X=\"1\" X=\"7\" width=\"20\" />\n"
                       "<IMG ID=\"6\" BGFILTER=\"mipmap_linear\" />\n"
                       "<IMG ID=\"7\" />\n"
                       "<LABEL ID=\"8\" GCOLOR=\"FFFFFFFF\" />\n"
                       "<LABEL ID=\"9\" COLOR=\"FF804000\" BOLD=\"Yes\" ITALIC=\"no\" />\n"
                       "<LABEL ID=\"10\" ENCODING=\"EBCDIC\" />\n"
                       "<GROUP ID=\"11\" WID=\"2\" WID=\"99\" wid=\"3\" />\n");
    ASSERT_NE(set, nullptr);
    struct Case {
        int id;
        int intValue;
        float floatValue;
        const char* stringValue;
    } cases[] = {
        {2, 0, 0.5f, nullptr}, {3, 3, 0.0f, nullptr}, {4, 0, 0.0f, "-3"}, {5, 0, 0.0f, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        WdgWidget* w = wdgFind(set, c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(wdgGetValue(w), c.intValue);
        EXPECT_FLOAT_EQ(wdgGetFloatValue(w), c.floatValue);
        if (c.stringValue) {
            EXPECT_STREQ(wdgGetStringValue(w), c.stringValue);
        } else {
            EXPECT_EQ(wdgGetStringValue(w), nullptr);
        }
    }
    EXPECT_EQ(wdgFind(set, 1)->filter, 1); // an unknown word
    EXPECT_EQ(wdgFind(set, 6)->filter, 3);
    EXPECT_EQ(wdgFind(set, 7)->filter, 0); // absent
    EXPECT_EQ(wdgFind(set, 5)->x, 7);      // the last of two wins
    EXPECT_EQ(wdgFind(set, 5)->width, 20); // names in any case
    EXPECT_EQ(wdgFind(set, 8), nullptr);   // GCOLOR has no field
    EXPECT_EQ(wmtest::LogLines("! unknown parameter: GCOLOR(FFFFFFFF)", mark).size(), 1u);
    WdgWidget* nine = wdgFind(set, 9);
    EXPECT_FLOAT_EQ(nine->style.text[0], 1.0f);
    EXPECT_NEAR(nine->style.text[1], 128 / 255.0f, 1e-5);
    EXPECT_NEAR(nine->style.text[2], 64 / 255.0f, 1e-5);
    EXPECT_FLOAT_EQ(nine->style.text[3], 0.0f);
    EXPECT_EQ(nine->style.bold, 1);
    EXPECT_EQ(nine->style.italic, 0);
    // An unknown encoding keeps the widget, with encoding -1.
    ASSERT_NE(wdgFind(set, 10), nullptr);
    EXPECT_EQ(wdgFind(set, 10)->style.encoding, -1);
    WdgWidget* group = wdgFind(set, 11);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->member_count, 3);
    EXPECT_EQ(group->members[0], 2);
    EXPECT_EQ(group->members[1], 99);
    EXPECT_EQ(group->members[2], 3);
}

// The parser itself: an unknown ENCODING word stores -1 and leaves error
// 10 set, and the widget's other attributes still read.
TEST_F(Widgets, UnknownEncodingWordKeepsTheWidget) {
    WdgWidget w{};
    const char* names[] = {"ENCODING", "X"};
    const char* values[] = {"EBCDIC", "12"};
    EXPECT_EQ(wdgProcessParams(&w, 2, const_cast<char**>(names), const_cast<char**>(values), 1), 0);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(w.style.encoding, -1);
    EXPECT_EQ(w.x, 12);
    values[0] = "utf8";
    EXPECT_EQ(wdgProcessParams(&w, 2, const_cast<char**>(names), const_cast<char**>(values), 1), 0);
    EXPECT_EQ(errGetLastError(), 0);
    EXPECT_EQ(w.style.encoding, 20);
}

// Log lines carry the source and function names of the module: the loader
// "widget", the attribute parser "utils", each kind "widget-KIND" from its
// "widget_init".
TEST_F(Widgets, LogLinesNameTheirSourceAndFunction) {
    WdgSet* set = Load(Head() + "<LABEL ID=\"3\" FONTID=\"2\" TITLE=\"a\" />\n"
                                "<BUTTON ID=\"4\" FONTID=\"77\" TITLE=\"b\" />\n"
                                "<FRAME ID=\"5\" GCOLOR=\"0\" />\n");
    ASSERT_NE(set, nullptr);
    const struct {
        const char* start;
        const char* rest;
    } lines[] = {
        {"[widget][label][widget-label:", ":widget_init()]  - new widget: LABEL (5)"},
        {"[widget][font][widget-font:", ":widget_init()]  - new widget: FONT (6)"},
        {"[widget][window][widget-window:", ":widget_init()]  - new widget: WINDOW (1)"},
        {"[widget][button][widget-button:", ":widget_init()]  ! requested font do not be there."},
        {"[widget][utils][utils:", ":wdgProcessParams()]  ! unknown parameter: GCOLOR(0)"},
        {"[widget][widget:", ":XML_open()]  ! error in initialization: FRAME"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.start);
        bool found = false;
        for (const std::string& line : wmtest::LogLines(l.rest, mark))
            found = found || line.find(l.start) != std::string::npos;
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(wmtest::LogLines(".cpp:", mark).empty());
}

TEST_F(Widgets, TextureNamesNeverRepeatAcrossSets) {
    const std::string xml = Head() + "<LABEL ID=\"3\" FONTID=\"2\" TITLE=\"a\" />\n"
                                     "<BUTTON ID=\"4\" FONTID=\"2\" TITLE=\"b\" />\n"
                                     "<PROGRESS ID=\"5\" />\n";
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        WdgSet* set = Load(xml);
        ASSERT_NE(set, nullptr);
        for (int id : {3, 4, 5})
            names.insert(wdgFind(set, id)->name);
    }
    EXPECT_EQ(names.size(), 9u);
    // A set without a WINDOW comes back with error 14 and cannot be drawn.
    WdgSet* bare = wdgLoad(0, "<LABEL ID=\"1\" />");
    EXPECT_EQ(errGetLastError(), 14);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(wdgDraw(bare), -1);
    wdgUnload(bare);
    EXPECT_EQ(wdgLoad(1, "/nonexistent/dialog.xml"), nullptr);
    EXPECT_NE(errGetLastError(), 0);
}

TEST_F(Widgets, DefaultTextButtonUnderAndAwayFromThePointer) {
    WdgSet* set = Shown(Head() + "<BUTTON ID=\"3\" FONTID=\"2\" X=\"40\" Y=\"50\" WIDTH=\"120\" "
                                 "HEIGHT=\"40\" TITLE=\"OK\" />\n");
    ASSERT_NE(set, nullptr);
    WdgWidget* button = wdgFind(set, 3);
    ASSERT_TRUE(Point(set, 300, 190, button, 0));
    Shot away = Grab(set);
    wdgtest::Save(away, "button-away");
    EXPECT_EQ(away.At(5, 5), Hex(0x212B3B)); // the window's default
    // Filled to its edges (zero border colours draw no border).
    for (auto [x, y] : {std::pair{40, 50}, {159, 50}, {40, 89}, {159, 89}, {45, 55}})
        EXPECT_EQ(away.At(x, y), Hex(0x334051)) << x << "," << y;
    EXPECT_EQ(away.At(39, 60), Hex(0x212B3B));
    EXPECT_EQ(away.At(160, 60), Hex(0x212B3B));
    // White text, centred: its ink is symmetric about the button's centre.
    int left = 1000, right = -1, top = 1000, bottom = -1, white = 0;
    for (int y = 50; y < 90; ++y)
        for (int x = 40; x < 160; ++x) {
            const Rgba c = away.At(x, y);
            if (c == Hex(0x334051)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            white += c.r >= 0xF0 && c.g >= 0xF0 && c.b >= 0xF0 ? 1 : 0;
        }
    EXPECT_GT(white, 10);
    EXPECT_LE(std::abs((left + right) - (40 + 159)), 4) << left << ".." << right;
    EXPECT_LE(std::abs((top + bottom) - (50 + 89)), 8) << top << ".." << bottom;

    ASSERT_TRUE(Point(set, 60, 55, button, 1));
    Shot under = Grab(set);
    wdgtest::Save(under, "button-under");
    EXPECT_EQ(under.At(45, 55), Hex(0x79818E));
    EXPECT_EQ(under.At(158, 88), Hex(0x79818E));
    // On the edge the pointer is not inside (the test is strict).
    ASSERT_TRUE(Point(set, 40, 60, button, 0));
}

// Without ONMOUSE the fill is drawn all the time; under the pointer it
// still takes the hover colour.
TEST_F(Widgets, HoveredFillTakesTheHoverColourWithoutOnmouse) {
    WdgSet* set = Shown(Head() + "<STYLE ID=\"5\" ONMOUSE=\"0\" BORDER=\"0\" BC=\"0000C0FF\" "
                                 "OC=\"C00000FF\" TC=\"FFFFFFFF\" />\n"
                                 "<BUTTON ID=\"3\" STYLE=\"5\" FONTID=\"2\" X=\"40\" Y=\"50\" "
                                 "WIDTH=\"120\" HEIGHT=\"40\" TITLE=\"OK\" />\n");
    ASSERT_NE(set, nullptr);
    WdgWidget* button = wdgFind(set, 3);
    ASSERT_EQ(button->style.hover_fill, 0);
    ASSERT_TRUE(Point(set, 300, 190, button, 0));
    EXPECT_EQ(Grab(set).At(45, 55), Hex(0x0000C0));
    ASSERT_TRUE(Point(set, 60, 55, button, 1));
    Shot under = Grab(set);
    wdgtest::Save(under, "button-hover-without-onmouse");
    EXPECT_EQ(under.At(45, 55), Hex(0xC00000));
    EXPECT_EQ(under.At(158, 88), Hex(0xC00000));
}

// Hostile sets: each element that asks for too much is refused where it
// asks, the rest of the file still loads, and the message names the file,
// the line and the element, through the error callback for a file.
std::vector<std::pair<int, std::string>> s_reports;
void Report(int code, const char* text) {
    s_reports.emplace_back(code, text ? text : "");
}

TEST_F(Widgets, HostileSizesAreRefusedWithTheirFileAndElement) {
    const std::string win = "<WINDOW ID=\"1\" WIDTH=\"320\" HEIGHT=\"200\" />\n";
    const std::string font = "<FONT ID=\"2\" FONTNAME=\"" + wdgtest::kSans + "\" NAME=\"" +
                             wdgtest::kSans + "\" ENCODING=\"ISO-8859-1\" SIZE=\"12\" />\n";
    std::string buttons;
    for (int i = 0; i < 600; ++i) // 600 x 128 KiB of text images: past the budget
        buttons += "<BUTTON ID=\"" + std::to_string(100 + i) + "\" TITLE=\"b\" />\n";
    const struct Case {
        const char* name;
        std::string xml;
        int refusedId;    // the element that must not load
        int keptId;       // one after it that still loads
        const char* what; // in the message, after "FILE line N: "
    } cases[] = {
        {"window", "<WINDOW ID=\"1\" WIDTH=\"100000\" HEIGHT=\"100000\" />\n<FRAME ID=\"9\" />", 1,
         9, "line 1: WINDOW: WIDTH=\"100000\" is out of range"},
        // Larger than the test display's 1920 x 1080 desktop.
        {"desktop", "<WINDOW ID=\"1\" WIDTH=\"5000\" HEIGHT=\"4000\" />\n<FRAME ID=\"9\" />", 1, 9,
         "line 1: WINDOW: a window of 5000 x 4000 pixels; the desktop holds 1 x 1 to"},
        {"window 0", "<WINDOW ID=\"1\" WIDTH=\"0\" HEIGHT=\"10\" />\n<FRAME ID=\"9\" />", 1, 9,
         "line 1: WINDOW: a window of 0 x 10 pixels"},
        {"label", win + "<LABEL ID=\"3\" WIDTH=\"23170\" HEIGHT=\"23170\" />\n<LABEL ID=\"9\" />",
         3, 9, "line 2: LABEL: a text image of 23170 x 23170 pixels"},
        {"budget", win + buttons + "<FRAME ID=\"9\" />", 100 + 599, 9,
         "BUTTON: a text image of 512 x 64 pixels goes beyond the 64 MiB"},
        {"font size",
         win + "<FONT ID=\"3\" FONTNAME=\"" + wdgtest::kSans +
             "\" SIZE=\"2000000\" ENCODING=\"UTF8\" />\n<FRAME ID=\"9\" />",
         3, 9, "line 2: FONT: SIZE=\"2000000\" is not a font size"},
        {"style size", win + "<STYLE ID=\"3\" FONT-SIZE=\"2147483647\" />\n<FRAME ID=\"9\" />", 3,
         9, "line 2: STYLE: FONT-SIZE=\"2147483647\" is not a font size"},
        {"negative size", win + "<STYLE ID=\"3\" FONT-SIZE=\"-2147483648\" />\n<FRAME ID=\"9\" />",
         3, 9, "line 2: STYLE: FONT-SIZE=\"-2147483648\" is not a font size"},
        {"line depth", win + font + "<LINE ID=\"3\" DEPTH=\"0\" />\n<FRAME ID=\"9\" />", 3, 9,
         "line 3: LINE: DEPTH 0 is no line width"},
        {"line nan", win + "<LINE ID=\"3\" DEPTH=\"nan\" />\n<FRAME ID=\"9\" />", 3, 9,
         "line 2: LINE: DEPTH nan is no line width"},
        {"coordinate", win + "<FRAME ID=\"3\" X=\"2147483647\" WIDTH=\"5\" />\n<FRAME ID=\"9\" />",
         3, 9, "line 2: FRAME: X=\"2147483647\" is out of range"},
        {"aspect", win + "<IMG ID=\"3\" ASPECT=\"1e30\" />\n<FRAME ID=\"9\" />", 3, 9,
         "line 2: IMG: ASPECT=\"1e30\" is not a number"},
    };
    testcommon::TempDir dir("varlings-widget");
    const errCallback_t before = errSetCallback(Report);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_reports.clear();
        const std::string path = dir / (std::string(c.name) + ".xml");
        testcommon::WriteFile(path, c.xml);
        WdgSet* set = wdgLoad(1, path.c_str());
        ASSERT_NE(set, nullptr);
        sets.push_back(set);
        EXPECT_EQ(wdgFind(set, c.refusedId), nullptr);
        EXPECT_NE(wdgFind(set, c.keptId), nullptr);
        // One report per refused element (the budget refuses every button
        // past it); the first is the one to read.
        ASSERT_GE(s_reports.size(), 1u);
        EXPECT_EQ(s_reports.size() == 1, std::string(c.name) != "budget");
        EXPECT_EQ(s_reports[0].first, 6);
        EXPECT_EQ(s_reports[0].second.find(path), 0u) << s_reports[0].second;
        EXPECT_NE(s_reports[0].second.find(c.what), std::string::npos) << s_reports[0].second;
    }
    errSetCallback(before);
}

// 65,537 elements: appending is constant time, so the set loads at once;
// the element past the limit and everything after it is not read.
TEST_F(Widgets, LargeAndDeepSetsLoadQuicklyAndStopAtTheirLimits) {
    std::string flat = "<WINDOW ID=\"1\" WIDTH=\"64\" HEIGHT=\"64\" />\n";
    for (int i = 1; i <= 65536; ++i)
        flat += "<FRAME/>";
    const auto start = std::chrono::steady_clock::now();
    WdgSet* set = Load(flat);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(set, nullptr);
    int widgets = 0;
    for (SYS_List_t* n = set; n; n = n->next)
        widgets++;
    EXPECT_EQ(widgets, 65536);
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(wmtest::LogLines("FRAME: more than 65536 widgets in one set", mark).size(), 1u);

    // Nesting: the 65th level and below are not read, once said.
    std::string deep = "<WINDOW ID=\"1\" WIDTH=\"64\" HEIGHT=\"64\" />\n";
    for (int i = 0; i < 100; ++i)
        deep += "<FRAME ID=\"" + std::to_string(10 + i) + "\">\n";
    for (int i = 0; i < 100; ++i)
        deep += "</FRAME>";
    deep += "<FRAME ID=\"5\" />";
    set = Load(deep);
    ASSERT_NE(set, nullptr);
    EXPECT_NE(wdgFind(set, 10 + 63), nullptr);
    EXPECT_EQ(wdgFind(set, 10 + 64), nullptr);
    EXPECT_NE(wdgFind(set, 5), nullptr); // back at the top level
    EXPECT_EQ(wmtest::LogLines("line 66: FRAME: nested 65 elements deep", mark).size(), 1u);
}

// A group that names itself, many times over, takes one walk per event.
TEST_F(Widgets, GroupsThatNameThemselvesAreWalkedOnce) {
    std::string wids;
    for (int i = 0; i < 12; ++i)
        wids += " WID=\"20\" WID=\"21\"";
    WdgSet* set = Load(Head() + "<FRAME ID=\"3\" />\n<GROUP ID=\"20\"" + wids +
                       " WID=\"3\" />\n<GROUP ID=\"21\"" + wids + " />\n");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(wdgHideWidget(wdgFind(set, 21)), 0);
    EXPECT_EQ(wdgFind(set, 3)->visible, 0);
    EXPECT_EQ(wdgShowWidget(wdgFind(set, 20)), 0);
    EXPECT_EQ(wdgFind(set, 3)->visible, 1);
}

TEST_F(Widgets, StyledBordersUseTheirOwnColours) {
    WdgSet* set =
        Shown(Head() + "<STYLE ID=\"5\" BTC=\"FF0000FF\" BBC=\"00FF00FF\" "
                       "BLC=\"0000FFFF\" BRC=\"FFFF00FF\" BC=\"101010FF\" />\n"
                       "<FRAME STYLE=\"5\" X=\"20\" Y=\"20\" WIDTH=\"100\" HEIGHT=\"50\" />\n"
                       "<LINE X=\"10\" Y=\"150\" X2=\"300\" Y2=\"150\" DEPTH=\"3\" "
                       "FGCOLOR=\"FF00FFFF\" />\n");
    ASSERT_NE(set, nullptr);
    Shot s = Grab(set);
    wdgtest::Save(s, "frame-line");
    EXPECT_EQ(s.At(60, 20), Hex(0xFF0000));  // top
    EXPECT_EQ(s.At(60, 69), Hex(0x00FF00));  // bottom
    EXPECT_EQ(s.At(20, 40), Hex(0x0000FF));  // left
    EXPECT_EQ(s.At(119, 40), Hex(0xFFFF00)); // right, in its own colour
    EXPECT_EQ(s.At(60, 40), Hex(0x101010));  // fill
    EXPECT_EQ(s.At(120, 40), Hex(0x212B3B));
    EXPECT_EQ(s.At(150, 150), Hex(0xFF00FF)); // the line
    EXPECT_EQ(s.At(150, 140), Hex(0x212B3B));
}

// A TGA of the given size filled with horizontal bands of the colours.
std::string BandImage(const std::string& dir, int width, int height,
                      const std::vector<unsigned>& bands) {
    txBitmap* image = txCreateDummy(1, width, height);
    const int band = height / static_cast<int>(bands.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = image->data[0] + (y * width + x) * 3;
            const unsigned c = bands[y / band];
            p[0] = c >> 16 & 255, p[1] = c >> 8 & 255, p[2] = c & 255;
        }
    const std::string path =
        dir + "/bands-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    EXPECT_EQ(txSave(TX_FORMAT_PNG, path.c_str(), image), 0);
    txFree(&image);
    return path;
}

TEST_F(Widgets, ImageButtonShowsOneBandPerState) {
    testcommon::TempDir dir("varlings-widget");
    const std::vector<unsigned> bands = {0xC00000, 0x00C000, 0x0000C0, 0x808080};
    const std::string src = BandImage(dir.path, 128, 256, bands);
    WdgSet* set = Shown(Head() + "<BUTTON ID=\"3\" X=\"20\" Y=\"20\" SRC=\"" + src +
                        "\" FGCOLOR=\"FFFFFFFF\" />\n");
    ASSERT_NE(set, nullptr);
    WdgWidget* b = wdgFind(set, 3);
    EXPECT_EQ(b->width, 128);
    EXPECT_EQ(b->height, 64);
    ASSERT_TRUE(Point(set, 300, 190, b, 0));
    EXPECT_EQ(Grab(set).At(84, 52), Hex(bands[0])); // normal
    ASSERT_TRUE(Point(set, 84, 52, b, 1));
    EXPECT_EQ(Grab(set).At(84, 52), Hex(bands[1])); // hovered
    user.Button(1, true);
    ASSERT_TRUE(wmtest::PumpUntil([&] {
        wdgProcess(set);
        return b->pressed == 1;
    }));
    EXPECT_EQ(Grab(set).At(84, 52), Hex(bands[2])); // pressed
    user.Button(1, false);
    wdgDisable(b);
    wdgProcess(set);
    Shot s = Grab(set);
    wdgtest::Save(s, "image-button-disabled");
    EXPECT_EQ(s.At(84, 52), Hex(bands[3])); // disabled
    EXPECT_EQ(s.At(21, 21), Hex(bands[3]));
    EXPECT_EQ(s.At(146, 82), Hex(bands[3]));
    EXPECT_EQ(s.At(84, 85), Hex(0x212B3B)); // 64 rows high
}

TEST_F(Widgets, ImageSizeFromWidthAndAspect) {
    testcommon::TempDir dir("varlings-widget");
    const std::string src = BandImage(dir.path, 200, 50, {0x20A040});
    WdgSet* set =
        Shown(Head() + "<IMG ID=\"3\" X=\"10\" Y=\"10\" WIDTH=\"100\" ASPECT=\"1\" SRC=\"" + src +
              "\" />\n<IMG ID=\"4\" X=\"10\" Y=\"100\" SRC=\"" + src +
              "\" />\n<IMG ID=\"5\" X=\"10\" Y=\"160\" SRC=\"missing.png\" />\n");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(wdgFind(set, 3)->height, 25);
    EXPECT_EQ(wdgFind(set, 4)->width, 200);
    EXPECT_EQ(wdgFind(set, 4)->height, 50);
    ASSERT_NE(wdgFind(set, 5), nullptr); // a missing picture still makes the widget
    Shot s = Grab(set);
    wdgtest::Save(s, "img");
    EXPECT_EQ(s.At(60, 20), Hex(0x20A040));
    EXPECT_EQ(s.At(60, 34), Hex(0x20A040));
    EXPECT_EQ(s.At(60, 35), Hex(0x212B3B)); // 25 rows from y 10 and no more
    EXPECT_EQ(s.At(200, 120), Hex(0x20A040));
    EXPECT_EQ(s.At(60, 170), Hex(0x212B3B));
}

TEST_F(Widgets, ProgressShowsItsPercentageAndBar) {
    struct Case {
        const char* value;
        const char* text;
        int bar;
    } cases[] = {
        {"0.256", "25.6%", (203 - 3) * 256 / 1000}, {"2.0", "200.0%", 200}, {"0.0", "0.0%", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The bar takes its font from a style.
        WdgSet* set = Shown(Head() + "<STYLE ID=\"9\" FONT-PATH=\"" + wdgtest::kSans +
                            "\" FONT-SIZE=\"14\" FONT-ENCODING=\"ISO-8859-1\" BORDER=\"0\" "
                            "ONMOUSE=\"0\" FC=\"79818EFF\" BC=\"334051FF\" TC=\"FFFFFFFF\" />\n"
                            "<PROGRESS ID=\"3\" X=\"50\" Y=\"40\" WIDTH=\"203\" HEIGHT=\"30\" "
                            "STYLE=\"9\" VALUE=\"" +
                            c.value + "\" />\n");
        WdgWidget* p = wdgFind(set, 3);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->text, c.text);
        Shot s = Grab(set);
        wdgtest::Save(s, std::string("progress-") + c.value);
        // Row 44 is inside the bar and above any text.
        EXPECT_EQ(s.CountInRow(44, 50, 253, Hex(0x79818E)), c.bar) << "row 44";
        EXPECT_GT(p->text_width, 0);
    }
}

TEST_F(Widgets, RadioGroupKeepsOneSelected) {
    WdgSet* set = Shown(
        Head() + "<RADIOBUTTON ID=\"3\" GID=\"1\" VALUE=\"1\" X=\"10\" Y=\"10\" WIDTH=\"150\" "
                 "HEIGHT=\"30\" FONTID=\"2\" TITLE=\"one\" />\n"
                 "<RADIOBUTTON ID=\"4\" GID=\"1\" VALUE=\"1\" X=\"10\" Y=\"50\" WIDTH=\"150\" "
                 "HEIGHT=\"30\" FONTID=\"2\" TITLE=\"two\" />\n"
                 "<RADIOBUTTON ID=\"5\" GID=\"2\" VALUE=\"1\" X=\"10\" Y=\"90\" WIDTH=\"150\" "
                 "HEIGHT=\"30\" FONTID=\"2\" TITLE=\"other group\" />\n"
                 "<CHECKBOX ID=\"6\" X=\"10\" Y=\"130\" WIDTH=\"150\" HEIGHT=\"30\" "
                 "FONTID=\"2\" TITLE=\"check\" />\n");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 3)), 0);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 4)), 1);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 5)), 1);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 6)), 0);
    Shot s = Grab(set);
    wdgtest::Save(s, "radio-check");
    // The mark: box top at y + (30 - 10) / 2, mark rows 3..8 below it, columns x + 8..12.
    auto marked = [&](const Shot& shot, int y) { return shot.At(20, y + 10 + 5) == Hex(0x79818E); };
    EXPECT_FALSE(marked(s, 10));
    EXPECT_TRUE(marked(s, 50));
    EXPECT_TRUE(marked(s, 90));
    EXPECT_FALSE(marked(s, 130));
    EXPECT_EQ(s.At(10 + 5, 10 + 10), Hex(0x79818E)); // the box's outer edge
    EXPECT_EQ(s.At(10 + 7, 10 + 12), Hex(0x334051)); // inside, no mark

    // A click on "one" moves the selection within group 1 only; a click on
    // the check box ticks it.
    WdgWidget* one = wdgFind(set, 3);
    ASSERT_TRUE(Point(set, 80, 25, one, 1));
    user.Button(1, true);
    user.Button(1, false);
    ASSERT_TRUE(wmtest::PumpUntil([&] {
        wdgProcess(set);
        return wdgGetValue(one) == 1;
    }));
    EXPECT_EQ(wdgGetValue(wdgFind(set, 4)), 0);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 5)), 1);
    WdgWidget* check = wdgFind(set, 6);
    ASSERT_TRUE(Point(set, 80, 145, check, 1));
    user.Button(1, true);
    user.Button(1, false);
    ASSERT_TRUE(wmtest::PumpUntil([&] {
        wdgProcess(set);
        return wdgGetValue(check) == 1;
    }));
    Pump(set);
    EXPECT_EQ(wdgGetValue(check), 1); // the release does not toggle it back
    s = Grab(set);
    EXPECT_TRUE(marked(s, 10));
    EXPECT_FALSE(marked(s, 50));
    EXPECT_TRUE(marked(s, 130));
}

TEST_F(Widgets, LabelsRenderInTheirTextColour) {
    WdgSet* set = Shown(Head() + "<LABEL ID=\"3\" X=\"10\" Y=\"10\" WIDTH=\"200\" HEIGHT=\"30\" "
                                 "FONTID=\"2\" COLOR=\"FFFFFFFF\" TITLE=\"Visible\" />\n"
                                 "<LABEL ID=\"4\" X=\"10\" Y=\"60\" WIDTH=\"200\" HEIGHT=\"30\" "
                                 "FONTID=\"2\" TITLE=\"Invisible\" />\n");
    ASSERT_NE(set, nullptr);
    Shot s = Grab(set);
    wdgtest::Save(s, "labels");
    int lit = 0, other = 0;
    for (int y = 10; y < 40; ++y)
        lit += 200 - s.CountInRow(y, 10, 210, Hex(0x212B3B));
    for (int y = 60; y < 90; ++y)
        other += 200 - s.CountInRow(y, 10, 210, Hex(0x212B3B));
    EXPECT_GT(lit, 50);
    EXPECT_EQ(other, 0); // text colour 0: nothing shows
    // A new text replaces the old one on the next draw.
    WdgWidget* label = wdgFind(set, 3);
    const int before = label->text_width;
    ASSERT_EQ(wdgSetText(label, "Visible and much longer"), 0);
    wdgProcess(set);
    EXPECT_GT(label->text_width, before);
    Shot after = Grab(set);
    int right = -1;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 210; ++x)
            if (!(after.At(x, y) == Hex(0x212B3B))) right = std::max(right, x);
    EXPECT_GT(right, 10 + before);
}

TEST_F(Widgets, GroupsShowHideEnableAndDisableTheirMembers) {
    WdgSet* set = Shown(
        Head() +
        "<FRAME ID=\"3\" X=\"10\" Y=\"10\" WIDTH=\"40\" HEIGHT=\"40\" BGCOLOR=\"FF0000FF\" />\n"
        "<FRAME ID=\"4\" X=\"60\" Y=\"10\" WIDTH=\"40\" HEIGHT=\"40\" BGCOLOR=\"00FF00FF\" />\n"
        "<BUTTON ID=\"5\" X=\"110\" Y=\"10\" WIDTH=\"40\" HEIGHT=\"40\" TITLE=\"b\" />\n"
        "<GROUP ID=\"20\" WID=\"4\" WID=\"5\" />\n"
        "<GROUP ID=\"21\" WID=\"77\" WID=\"20\" WID=\"3\" />\n");
    ASSERT_NE(set, nullptr);
    wdgHideWidget(wdgFind(set, 21)); // 77 names nothing, 20 is a group, 3 a frame
    wdgDisable(wdgFind(set, 21));
    for (int id : {3, 4, 5}) {
        EXPECT_EQ(wdgFind(set, id)->visible, 0) << id;
        EXPECT_EQ(wdgFind(set, id)->disabled, 1) << id;
    }
    wdgProcess(set);
    Shot hidden = Grab(set);
    EXPECT_EQ(hidden.At(30, 30), Hex(0x212B3B));
    EXPECT_EQ(hidden.At(80, 30), Hex(0x212B3B));
    wdgShowWidget(wdgFind(set, 20));
    wdgEnable(wdgFind(set, 20));
    wdgProcess(set);
    Shot shown = Grab(set);
    EXPECT_EQ(shown.At(30, 30), Hex(0x212B3B));
    EXPECT_EQ(shown.At(80, 30), Hex(0x00FF00));
    EXPECT_EQ(shown.At(130, 30), Hex(0x334051));
    EXPECT_EQ(wdgFind(set, 5)->disabled, 0);
    EXPECT_EQ(wdgFind(set, 3)->disabled, 1);
}

int s_calls = 0;
WmEvent s_lastImg, s_lastButton;
int Record(WdgWidget* w, WmEvent* e) {
    if (e->kind != WMEV_MOUSE) return 0;
    s_calls++;
    (w->number == WDG_IMG ? s_lastImg : s_lastButton) = *e;
    return 0;
}

TEST_F(Widgets, ImageCallbackGetsItsOwnCoordinates) {
    testcommon::TempDir dir("varlings-widget");
    const std::string src = BandImage(dir.path, 64, 64, {0x808000});
    WdgSet* set = Shown(Head() + "<IMG ID=\"3\" X=\"20\" Y=\"30\" SRC=\"" + src +
                        "\" />\n"
                        "<BUTTON ID=\"4\" X=\"10\" Y=\"10\" WIDTH=\"200\" HEIGHT=\"150\" "
                        "TITLE=\"under\" />\n");
    ASSERT_NE(set, nullptr);
    wdgSetCallback(set, Record);
    s_calls = 0;
    WdgWidget* button = wdgFind(set, 4);
    ASSERT_TRUE(Point(set, 50, 60, button, 1));
    ASSERT_TRUE(wmtest::PumpUntil([&] {
        wdgProcess(set);
        return s_lastImg.mouse_x == 50 - 20 - 1 && s_lastButton.mouse_x == 50;
    }));
    EXPECT_EQ(s_lastImg.mouse_y, 60 - 30 - 1);
    EXPECT_EQ(s_lastButton.mouse_y, 60);
}

TEST_F(Widgets, KeyboardMovesTheFocusAndPressesWhatHasIt) {
    WdgSet* set = Shown(Head() + "<BUTTON ID=\"3\" X=\"10\" Y=\"10\" WIDTH=\"90\" HEIGHT=\"30\" "
                                 "FONTID=\"2\" TITLE=\"a\" />\n"
                                 "<BUTTON ID=\"4\" X=\"110\" Y=\"10\" WIDTH=\"90\" HEIGHT=\"30\" "
                                 "FONTID=\"2\" TITLE=\"off\" />\n"
                                 "<RADIOBUTTON ID=\"5\" GID=\"1\" X=\"10\" Y=\"50\" WIDTH=\"90\" "
                                 "HEIGHT=\"30\" FONTID=\"2\" TITLE=\"r1\" />\n"
                                 "<RADIOBUTTON ID=\"6\" GID=\"1\" VALUE=\"1\" X=\"110\" Y=\"50\" "
                                 "WIDTH=\"90\" HEIGHT=\"30\" FONTID=\"2\" TITLE=\"r2\" />\n"
                                 "<RADIOBUTTON ID=\"7\" GID=\"1\" X=\"210\" Y=\"50\" WIDTH=\"90\" "
                                 "HEIGHT=\"30\" FONTID=\"2\" TITLE=\"r3\" />\n"
                                 "<CHECKBOX ID=\"8\" X=\"10\" Y=\"90\" WIDTH=\"90\" HEIGHT=\"30\" "
                                 "FONTID=\"2\" TITLE=\"c\" />\n");
    ASSERT_NE(set, nullptr);
    wdgSetCallback(set, Record);
    wdgDisable(wdgFind(set, 4));
    user.Focus(wdgWindow(set)->window->hwnd);
    auto focusAfter = [&](KeySym key, bool shift = false) {
        if (shift) user.Key(XK_Shift_L, true);
        user.Tap(key);
        if (shift) user.Key(XK_Shift_L, false);
        Pump(set, 120);
        WdgWidget* f = wdgGetFocus(set);
        return f ? f->id : 0;
    };
    // Disabled buttons are skipped; a radio group is one stop, at its selection.
    EXPECT_EQ(focusAfter(XK_Tab), 3);
    EXPECT_EQ(focusAfter(XK_Tab), 6);
    EXPECT_EQ(focusAfter(XK_Tab), 8);
    EXPECT_EQ(focusAfter(XK_Tab), 3); // around
    EXPECT_EQ(focusAfter(XK_Tab, true), 8);
    Shot ring = Grab(set);
    wdgtest::Save(ring, "focus");
    EXPECT_EQ(ring.At(12, 100), Hex(0xFFFFFF)); // the ring, in the text colour, inside the box
    EXPECT_EQ(ring.At(12, 20), Hex(0x334051));  // nothing around the others
    // Space (on release) ticks the focused check box, and the callback sees a click.
    s_calls = 0;
    focusAfter(XK_space);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 8)), 1);
    EXPECT_GE(s_calls, 1);
    EXPECT_EQ(s_lastButton.mouse_left, 1);
    // The arrows move the selection within the group.
    EXPECT_EQ(focusAfter(XK_Tab, true), 6);
    EXPECT_EQ(focusAfter(XK_Right), 7);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 7)), 1);
    EXPECT_EQ(wdgGetValue(wdgFind(set, 6)), 0);
    EXPECT_EQ(focusAfter(XK_Right), 5); // around
    EXPECT_EQ(wdgGetValue(wdgFind(set, 5)), 1);
    EXPECT_EQ(focusAfter(XK_Tab, true), 3);
}

} // namespace
