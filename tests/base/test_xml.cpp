// XML reader: the walk as the widget files see it (calls, their order and
// arguments), its quirks, and that it stays inside the document on cut and
// garbled input.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/sys.h"
#include "tests/common/scratch.h"

namespace {

using Events = std::vector<std::string>;

// Renders attributes as ";name=value" pairs, or "" when there are none, so a bare tag prints as
// "start(a)".
std::string Attrs(int count, char** names, char** values) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::string(";") + names[i] + "=" + values[i];
    return s;
}

// Each callback appends to the Events vector reached through xml->user, which SYS_XMLSetCB stored.
void OnStart(SYS_XML_t* xml, const char* name, int count, char** names, char** values) {
    ((Events*)xml->user)
        ->push_back("start(" + std::string(name) + Attrs(count, names, values) + ")");
}
// The text call carries the enclosing tag's name and attributes along with the text.
void OnText(SYS_XML_t* xml, const char* name, int count, char** names, char** values,
            const char* text) {
    ((Events*)xml->user)
        ->push_back("text(" + std::string(name) + Attrs(count, names, values) + "|" + text + ")");
}
void OnEnd(SYS_XML_t* xml, const char* name) {
    ((Events*)xml->user)->push_back("end(" + std::string(name) + ")");
}

// Parses a document given in memory and returns the calls it produced.
Events Walk(const std::string& doc, int* result = nullptr) {
    Events events;
    // Kind 0 takes the argument as the document text itself. Kind 1, used later, takes a file
    // path.
    SYS_XML_t* xml = SYS_XMLOpen(0, doc.c_str());
    EXPECT_NE(xml, nullptr);
    // A failed open is already recorded by the EXPECT above, so the walk stops here with no calls.
    if (!xml) return events;
    EXPECT_EQ(SYS_XMLSetCB(xml, OnStart, OnText, OnEnd, &events), 0);
    int rc = SYS_XMLParse(xml);
    if (result) *result = rc;
    // Every walk closes its handle, which CloseReleasesEverything depends on.
    EXPECT_EQ(SYS_XMLClose(xml), 0);
    return events;
}

struct Case {
    const char* what;
    const char* doc;
    Events expected;
};

// Each case lists the calls expected in order. A text call follows a start tag only when a later
// '<' exists, and its text is reported as it is, blanks and line breaks included. Empty-element
// tags give a start and an end but no text.
const Case cases[] = {
    {"start tag with attribute, text, end tag, empty-element tag",
     "<a x=\"1\">hi</a><b/>",
     {"start(a;x=1)", "text(a;x=1|hi)", "end(a)", "start(b)", "end(b)"}},
    {"indentation gives no extra calls; text after a start tag is reported as it is",
     "<root>\n  <item id=\"1\"/>\n  <item id=\"2\"></item>\n</root>\n",
     {"start(root)", "text(root|\n  )", "start(item;id=1)", "end(item)", "start(item;id=2)",
      "text(item;id=2|)", "end(item)", "end(root)"}},
    {"empty-element tag without a blank", "<br/>", {"start(br)", "end(br)"}},
    {"empty-element tag with a blank", "<br />", {"start(br)", "end(br)"}},
    {"a short text after a longer one",
     "<a>a longer text</a><b>x</b>",
     {"start(a)", "text(a|a longer text)", "end(a)", "start(b)", "text(b|x)", "end(b)"}},
    {"the declaration makes no call",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w/>",
     {"start(w)", "end(w)"}},
    {"values keep inner and outer blanks; names are trimmed",
     "<w  name = \"a b\"\tv\n=\"  c \" />",
     {"start(w;name=a b;v=  c )", "end(w)"}},
    {"several attributes in order",
     "<button id=\"ok\" x=\"10\" y=\"20\" caption=\"OK\"></button>",
     {"start(button;id=ok;x=10;y=20;caption=OK)", "text(button;id=ok;x=10;y=20;caption=OK|)",
      "end(button)"}},
    {"no entity decoding",
     "<t v=\"&lt;&amp;\">&gt;</t>",
     {"start(t;v=&lt;&amp;)", "text(t;v=&lt;&amp;|&gt;)", "end(t)"}},
    {"a document without any <", "just some text > here", {}},
    {"an empty document", "", {}},
    {"a start tag with no later < gives no text call", "<a>tail", {"start(a)"}},
    {"an unterminated tag ends the walk",
     "<a>hi</a><b x=\"1\"",
     {"start(a)", "text(a|hi)", "end(a)"}},
    {"an unterminated quote ends the attribute list", "<a x=\"1/>", {"start(a)", "end(a)"}},
    {"an attribute without = ends the attribute list",
     "<a x=\"1\" flag>t</a>",
     {"start(a;x=1)", "text(a;x=1|t)", "end(a)"}},
    {"a name runs up to the next =", "<a flag y=\"2\"/>", {"start(a;flag y=2)", "end(a)"}},
    {"an unquoted value ends the attribute list",
     "<a x=1>t</a>",
     {"start(a)", "text(a|t)", "end(a)"}},
    {"nesting is not verified", "</z><a></b>", {"end(z)", "start(a)", "text(a|)", "end(b)"}},
};

TEST(XmlWalk, CallsInDocumentOrder) {
    for (const Case& c : cases) {
        int rc = -1;
        EXPECT_EQ(Walk(c.doc, &rc), c.expected) << c.what;
        // Malformed input ends the walk quietly: every case must return 0.
        EXPECT_EQ(rc, 0) << c.what;
    }
}

TEST(XmlWalk, MissingCallbacksAreSkipped) {
    Events events;
    SYS_XML_t* xml = SYS_XMLOpen(0, "<a k=\"v\">t</a><b/>");
    ASSERT_NE(xml, nullptr);
    ASSERT_EQ(SYS_XMLSetCB(xml, nullptr, nullptr, OnEnd, &events), 0);
    EXPECT_EQ(SYS_XMLParse(xml), 0);
    // The absent start and text callbacks are skipped, and the end calls still arrive.
    EXPECT_EQ(events, (Events{"end(a)", "end(b)"}));
    // The attributes of the last decoded tag stay with the handle.
    EXPECT_EQ(xml->count, 0);
    SYS_XMLClose(xml);
}

// The widget system hands its result back through the user value.
TEST(XmlWalk, CallbacksMayReplaceTheUserValue) {
    // static gives the replacement a fixed address for the comparison after the walk.
    static int replacement;
    SYS_XML_t* xml = SYS_XMLOpen(0, "<set><widget/></set>");
    ASSERT_NE(xml, nullptr);
    SYS_XMLSetCB(
        xml,
        [](SYS_XML_t* x, const char* name, int, char**, char**) {
            // A capture-free lambda converts to the callback's function pointer. The walk leaves
            // the value it sets on the handle.
            if (std::string(name) == "widget") x->user = &replacement;
        },
        nullptr, nullptr, nullptr);
    EXPECT_EQ(SYS_XMLParse(xml), 0);
    EXPECT_EQ(xml->user, &replacement);
    SYS_XMLClose(xml);
}

TEST(XmlOpen, ReadsAFileThroughTheFileSystem) {
    testcommon::TempDir dir("varlings-xml");
    std::string path = dir / "cfg.xml";
    // With CRLF line ends, the text after the window tag keeps "\r\n" as it is.
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\r\n<window id=\"1\" caption=\"Set up\">\r\n</window>\r\n";

    Events events;
    SYS_XML_t* xml = SYS_XMLOpen(1, path.c_str());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->kind, 1);
    EXPECT_STREQ(xml->file, path.c_str());
    SYS_XMLSetCB(xml, OnStart, OnText, OnEnd, &events);
    EXPECT_EQ(SYS_XMLParse(xml), 0);
    SYS_XMLClose(xml);
    EXPECT_EQ(events, (Events{"start(window;id=1;caption=Set up)",
                              "text(window;id=1;caption=Set up|\r\n)", "end(window)"}));
}

TEST(XmlOpen, BadArguments) {
    errClear();
    // A missing file gives some nonzero error, whose value is not checked.
    EXPECT_EQ(SYS_XMLOpen(1, "/no/such/dir/cfg.xml"), nullptr);
    EXPECT_NE(errGetLastError(), 0);
    // Only kinds 0 and 1 are used in these tests, and kind 2 is refused.
    EXPECT_EQ(SYS_XMLOpen(2, "<a/>"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_XMLOpen(0, nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_XMLSetCB(nullptr, OnStart, OnText, OnEnd, nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_XMLParse(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_XMLClose(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

// Total of the live tracked blocks, read from the allocation report.
long LiveBytes() {
    // SYS_MemInfo writes an allocation report to a file. Its "Total: " line gives the live total,
    // and -1 means no report or no such line.
    std::string path =
        (std::filesystem::temp_directory_path() / ("varlings-xml-mem-" + std::to_string(getpid())))
            .string();
    if (SYS_MemInfo(path.c_str()) != 0) return -1;
    std::ifstream in(path);
    std::string line;
    long total = -1;
    while (std::getline(in, line))
        if (line.rfind("Total: ", 0) == 0) total = std::stol(line.substr(7));
    std::filesystem::remove(path);
    return total;
}

TEST(XmlOpen, CloseReleasesEverything) {
    long before = LiveBytes();
    ASSERT_GE(before, 0);
    // Walking every case and comparing totals shows that close releases all that open and parse
    // allocated.
    for (const Case& c : cases)
        Walk(c.doc);
    EXPECT_EQ(LiveBytes(), before);
}

// The tags give 8 starts and ends: set, window, button start and end, label start and end, window
// end, set end.
const char* const widget_doc = "<?xml version=\"1.0\"?>\n<set name=\"cfg\">\n  <window id=\"1\" "
                               "x=\"0\" y=\"0\" caption=\"Set up\">\n"
                               "    <button id=\"2\" caption=\"Start\"/>\n    <label "
                               "id=\"3\">Resolution</label>\n  </window>\n</set>\n";

// Text calls are dropped, since a cut inside a text changes the text but not which tags were
// reported.
Events StartsAndEnds(const Events& events) {
    Events out;
    for (const std::string& e : events)
        if (e.rfind("text(", 0) != 0) out.push_back(e);
    return out;
}

// Every prefix of a document: the walk stops quietly at the cut, and the
// tags it did report are exactly the first tags of the whole document.
TEST(XmlRobustness, EveryPrefixOfADocument) {
    std::string doc = widget_doc;
    Events full = StartsAndEnds(Walk(doc));
    ASSERT_EQ(full.size(), 8u);
    // n runs to the full size inclusive, so both the empty string and the whole document are
    // walked.
    for (size_t n = 0; n <= doc.size(); ++n) {
        int rc = -1;
        Events got = StartsAndEnds(Walk(doc.substr(0, n), &rc));
        EXPECT_EQ(rc, 0);
        ASSERT_LE(got.size(), full.size()) << n;
        // The reported tags must be a prefix of the full list: a cut may drop tags but never
        // change or reorder them.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin()))
            << "prefix of " << n << " bytes";
    }
}

// Garbled documents made of the characters the walk cares about; run under
// AddressSanitizer this shows that nothing is read outside the document.
TEST(XmlRobustness, GarbledDocuments) {
    // sizeof minus 1 leaves the terminator out of the alphabet.
    const char alphabet[] = "<>/?=\" \t\r\nab";
    // A fixed seed makes every failing document reproducible.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        // Documents are 0 to 63 characters long.
        std::string doc(random() % 64, ' ');
        for (char& c : doc)
            c = alphabet[random() % (sizeof(alphabet) - 1)];
        int rc = -1;
        Events events = Walk(doc, &rc);
        EXPECT_EQ(rc, 0) << doc;
        // A call can only come from a tag, and every tag needs a "<" and a ">".
        size_t brackets = std::count(doc.begin(), doc.end(), '<');
        // A single tag gives at most two calls, a start and an end for an empty-element tag, so
        // two per '<' bounds the count.
        EXPECT_LE(StartsAndEnds(events).size(), 2 * brackets) << doc;
    }
}

} // namespace
