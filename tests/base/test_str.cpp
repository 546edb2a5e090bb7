// Strings, lists, language phrases and ISO 8859 conversion.

#include "test_core_util.h"

#include <cstring>
#include <zlib.h>

using testcore::CoreTest;
using testcore::readFile;
using testcore::writeFile;

namespace {

// ---- Strings ------------------------------------------------------------------

TEST(StrTest, Cut) {
    // Each case gives a source string, a separator, a zero-based field index and the text SYS_Cut
    // is expected to copy out. Separators inside the string give empty fields, as "a==b" index 1
    // shows. An index past the last field gives "". A string without the separator is field 0 in
    // full.
    struct Case {
        const char* s;
        char sep;
        int index;
        const char* expected;
    } cases[] = {
        {"a==b", '=', 0, "a"}, {"a==b", '=', 1, ""},  {"a==b", '=', 2, "b"},
        {"a==b", '=', 3, ""},  {"=x=y", '=', 0, "x"}, {"==x=y", '=', 0, "x"},
        {"=x=y", '=', 1, "x"}, {"=x=y", '=', 2, "y"}, {"abc", '=', 0, "abc"},
        {"abc", '=', 1, ""},   {"", '=', 0, ""},      {"1;22;333", ';', 2, "333"},
        {"a=b=", '=', 2, ""},  {"a b", ' ', 1, "b"},
    };
    for (const Case& c : cases) {
        char out[64];
        // Filling the buffer with '#' first makes the string check below fail unless SYS_Cut
        // writes its own terminator, even for an empty field.
        memset(out, '#', sizeof out);
        // The return value must be the output buffer itself, so the call can be used inside an
        // expression.
        EXPECT_EQ(SYS_Cut(c.s, out, c.sep, c.index), out);
        EXPECT_STREQ(out, c.expected) << "'" << c.s << "' " << c.sep << " " << c.index;
    }
    // "keep" is a sentinel: the three refused calls below, with a null source, a null buffer and
    // separator 0, must return null and leave the buffer untouched.
    char out[8] = "keep";
    EXPECT_EQ(SYS_Cut(nullptr, out, '=', 0), nullptr);
    EXPECT_EQ(SYS_Cut("a=b", nullptr, '=', 0), nullptr);
    EXPECT_EQ(SYS_Cut("a=b", out, 0, 0), nullptr);
    EXPECT_STREQ(out, "keep");
}

TEST(StrTest, CutInPlace) {
    char s[] = "first,second";
    // Source and destination may be the same buffer: field 1 is copied over the start of the
    // string it is read from.
    EXPECT_STREQ(SYS_Cut(s, s, ',', 1), "second");
}

TEST(StrTest, CutNumbers) {
    EXPECT_EQ(SYS_Cuti("10 -20 30", ' ', 1), -20);
    // 4000000000 is above the signed 32-bit range, so this checks that SYS_Cutu keeps the full
    // unsigned value.
    EXPECT_EQ(SYS_Cutu("10 4000000000 30", ' ', 1), 4000000000u);
    EXPECT_FLOAT_EQ(SYS_Cutf("1.5;2.25", ';', 1), 2.25f);
    // An index past the last field gives 0, just as a null source does for each of the three
    // numeric forms below.
    EXPECT_EQ(SYS_Cuti("1;2", ';', 5), 0);
    EXPECT_EQ(SYS_Cuti(nullptr, ';', 0), 0);
    EXPECT_EQ(SYS_Cutu(nullptr, ';', 0), 0u);
    EXPECT_EQ(SYS_Cutf(nullptr, ';', 0), 0.0f);
}

TEST(StrTest, StrRep) {
    // Each case gives the source, the pattern, the replacement and the expected result. "abcabc"
    // with "abc" removed shows a result can shrink to "", and "xy" with a longer replacement shows
    // it can grow.
    struct Case {
        const char* s;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},        // non-overlapping, from the left
        {"a.b.c", ".", "\\", "a\\b\\c"}, //
        {"abc", "x", "y", "abc"},        //
        {"abcabc", "abc", "", ""},       //
        {"xy", "xy", "longer text", "longer text"},
        {"", "a", "b", ""},      //
        {"abc", "", "z", "abc"}, // an empty pattern occurs nowhere
    };
    for (const Case& c : cases) {
        // The result is a new tracked block that the caller owns and must release with
        // SYS_MemFree.
        char* r = SYS_StrRep(c.s, c.pattern, c.replacement);
        ASSERT_NE(r, nullptr) << c.s;
        EXPECT_STREQ(r, c.expected) << c.s;
        // The block is sized exactly: result length plus the terminator, so "ba" occupies 3 bytes.
        EXPECT_EQ(SYS_MemSize(r), (int)strlen(c.expected) + 1);
        SYS_MemFree(&r);
    }
    // Each null argument gives null and records SYS_ERR_ARGUMENT as the last error.
    EXPECT_EQ(SYS_StrRep(nullptr, "a", "b"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_StrRep("a", nullptr, "b"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_StrRep("a", "a", nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST(StrTest, UriCoding) {
    char out[64];
    // A blank becomes %20, while '.' passes through unescaped.
    EXPECT_STREQ(SYS_Str2Uri("x y.z", out), "x%20y.z");
    char back[64];
    EXPECT_STREQ(SYS_Uri2Str(out, back), "x y.z");
    // Every byte other than letters, digits and '.' becomes '%' plus two upper-case hex digits,
    // including '/', '-', '_', '~' and bytes above 0x7F.
    EXPECT_STREQ(SYS_Str2Uri("a/b-c_~\xe9", out), "a%2Fb%2Dc%5F%7E%E9");
    // The trailing "%4" has only one digit and is copied as it stands.
    EXPECT_STREQ(SYS_Uri2Str("%2f%2F%4", back), "%2f/%4"); // only upper-case pairs decode
    const char* empty = "";
    // On an empty source the decoder returns the source pointer itself, not the output buffer.
    EXPECT_EQ(SYS_Uri2Str(empty, back), empty);

    // Every byte value survives a round trip.
    std::string all;
    // Byte 0 is left out because both coders work on terminated strings.
    for (int b = 1; b < 256; ++b)
        all += (char)b;
    // Three output bytes per input byte is the worst case for encoding, plus one for the
    // terminator. Decoding never needs more room than the input.
    std::vector<char> coded(all.size() * 3 + 1), decoded(all.size() + 1);
    SYS_Str2Uri(all.c_str(), coded.data());
    for (const char* p = coded.data(); *p; ++p)
        ASSERT_TRUE(isalnum((unsigned char)*p) || *p == '.' || *p == '%') << *p;
    EXPECT_EQ(std::string(SYS_Uri2Str(coded.data(), decoded.data())), all);
}

TEST(StrTest, InPlaceHelpers) {
    char a[] = "   lead and trail  ";
    // Both trims work in place on the caller's buffer and return a pointer into it.
    EXPECT_STREQ(SYS_TrimLeft(a), "lead and trail  ");
    EXPECT_STREQ(SYS_Trim(a), "lead and trail");
    char tabs[] = "\t x \t";
    EXPECT_STREQ(SYS_Trim(tabs), "\t x \t"); // blanks only
    char blank[] = "    ";
    // An all-blank string trims to an empty string, not to null.
    EXPECT_STREQ(SYS_Trim(blank), "");
    char path[] = "a/b/c";
    EXPECT_STREQ(SYS_StrSwap(path, '/', '\\'), "a\\b\\c");
    char cut[] = "name#comment#more";
    // Swapping to 0 writes a terminator at each '#', so the string now ends before the first one.
    EXPECT_STREQ(SYS_StrSwap(cut, '#', 0), "name");
    char mixed[] = "MiXeD 123 \xc4";
    // Only ASCII letters change case. Byte 0xC4 stays the same in both directions.
    EXPECT_STREQ(SYS_StrLwr(mixed), "mixed 123 \xc4");
    EXPECT_STREQ(SYS_StrUpr(mixed), "MIXED 123 \xc4");
    // The results match the number of separators, not the number of fields: "a,b,,c" has three
    // commas and "abc" none.
    EXPECT_EQ(SYS_Items("a,b,,c", ','), 3);
    EXPECT_EQ(SYS_Items("abc", ','), 0);
    EXPECT_EQ(SYS_Items(nullptr, ','), 0);
    EXPECT_EQ(SYS_Trim(nullptr), nullptr);
    EXPECT_EQ(SYS_StrLwr(nullptr), nullptr);
}

// ---- Lists --------------------------------------------------------------------

std::vector<int*> items(SYS_List_t* list) {
    // Walks forward through the list and checks that each node's prev is the node before it, so a
    // broken back link is caught even when the forward order is right. The head's prev must be
    // null.
    std::vector<int*> out;
    SYS_List_t* prev = nullptr;
    for (SYS_List_t* n = list; n; prev = n, n = n->next) {
        EXPECT_EQ(n->prev, prev) << "back link of node " << out.size();
        out.push_back((int*)n->data);
    }
    return out;
}

TEST(ListTest, AddAndDelete) {
    int a = 1, b = 2, c = 3, d = 4;
    SYS_List_t* list = nullptr;
    // Each add returns the head, which can be a new node, so the result is always stored back.
    list = SYS_ListAddLast(list, &a);
    list = SYS_ListAddLast(list, &b);
    list = SYS_ListAddLast(list, &c);
    EXPECT_EQ(items(list), (std::vector<int*>{&a, &b, &c}));

    list = SYS_ListDelItem(list, &b);
    EXPECT_EQ(items(list), (std::vector<int*>{&a, &c}));
    // Deleting the head hands back the following node as the new head, with its back link cleared,
    // as items checks.
    list = SYS_ListDelItem(list, &a);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->data, &c);
    EXPECT_EQ(items(list), (std::vector<int*>{&c}));

    list = SYS_ListAddFirst(list, &d);
    EXPECT_EQ(items(list), (std::vector<int*>{&d, &c}));
    EXPECT_EQ(SYS_ListDelItem(list, &a), list); // not in the list: unchanged
    EXPECT_EQ(items(list), (std::vector<int*>{&d, &c}));
    list = SYS_ListDelItem(list, &c);
    EXPECT_EQ(items(list), (std::vector<int*>{&d}));
    // Deleting the only node returns null, the empty list.
    EXPECT_EQ(SYS_ListDelItem(list, &d), nullptr);
}

TEST(ListTest, DeleteTakesTheFirstOfEqualPointers) {
    int a = 1, b = 2;
    SYS_List_t* list = SYS_ListAddLast(nullptr, &a);
    list = SYS_ListAddLast(list, &b);
    list = SYS_ListAddLast(list, &a);
    // &a is stored at both ends, and only the first match is removed, so the last node keeps &a.
    list = SYS_ListDelItem(list, &a);
    EXPECT_EQ(items(list), (std::vector<int*>{&b, &a}));
    // SYS_ListRemove releases the remaining nodes and returns 0. The data here point at locals.
    EXPECT_EQ(SYS_ListRemove(list), 0);
}

TEST(ListTest, ErrorsLeaveTheListAlone) {
    int a = 1;
    SYS_List_t* list = SYS_ListAddFirst(nullptr, &a);
    // A null data pointer is refused with null and SYS_ERR_ARGUMENT. The test keeps its head in
    // list rather than assigning the result, and the check at 184 shows the list unchanged.
    EXPECT_EQ(SYS_ListAddFirst(list, nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ListAddLast(list, nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(items(list), (std::vector<int*>{&a}));
    EXPECT_EQ(SYS_ListDelItem(nullptr, &a), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ListDelItem(list, nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    // A null list is an error for SYS_ListRemove (-1), while removing a real list gives 0.
    EXPECT_EQ(SYS_ListRemove(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_ListRemove(list), 0);
}

// ---- Phrases ------------------------------------------------------------------

class LangTest : public CoreTest {
  protected:
    // Phrase files are read from the program's directory.
    std::string phraseFile(const std::string& content) {
        // SYS_PathGet returns an allocated string that the caller frees. Name is appended
        // directly, so the returned directory must end with a separator.
        char* p = SYS_PathGet(SYS_PATH_PROGRAM, "");
        std::string programDir = p;
        SYS_MemFree(&p);
        // The process id keeps runs of this suite that overlap in time from sharing one phrase
        // file.
        name = "test_str_phrases_" + std::to_string(getpid()) + ".lng";
        full = programDir + name;
        EXPECT_TRUE(writeFile(full, content));
        // Only the bare name is returned, because SYS_LangSetFile looks in the program directory.
        // full is kept for TearDown and the log check.
        return name;
    }
    void TearDown() override {
        // full stays empty when no phrase file was written, so nothing is unlinked.
        if (!full.empty()) unlink(full.c_str());
        CoreTest::TearDown();
    }
    std::string name, full;
};

TEST_F(LangTest, PhrasesAreLookedUpByName) {
    // -v turns on the log that is read from debug.log at the end of the test.
    startLog({"prog", "-v"});
    // The content covers a comment line, a key with leading blanks and a trailing comment, a blank
    // line, a key with no value and a repeated key.
    std::string file = phraseFile("# phrases\n"
                                  "hello = \"Hallo\"\n"
                                  "   bye=\"Tschuess\" # after the value\n"
                                  "\n"
                                  "empty = \n"
                                  "hello = \"second\"\n");
    SYS_List_t* table = SYS_LangSetFile(file.c_str());
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(SYS_LangGetPhrase(table, "hello"), "Hallo"); // the first line wins
    EXPECT_STREQ(SYS_LangGetPhrase(table, "bye"), "Tschuess");
    const char* unknown = "not there";
    // An unknown name returns the very pointer passed in, not a copy, so a caller can show the key
    // itself.
    EXPECT_EQ(SYS_LangGetPhrase(table, unknown), unknown);

    int count = 0;
    // Each item must carry the zlib crc32 of its name, computed from 0 over the name's length.
    for (SYS_List_t* n = table; n; n = n->next, ++count) {
        auto* item = (SYS_LangItem_t*)n->data;
        EXPECT_EQ(item->crc, crc32(0L, (const Bytef*)item->name, (uInt)strlen(item->name)));
    }
    // The four key lines all become items, the repeated "hello" included. The comment line and the
    // blank line do not.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(SYS_LangDestroy(table), 0);

    std::string log = readFile(path("debug.log"));
    EXPECT_NE(log.find("[lang][lang.cpp:"), std::string::npos);
    // The log names the full path that was opened, not just the bare name.
    EXPECT_NE(log.find("language file: " + full + "...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("...added 4 items.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown phrase: 'not there'\n"), std::string::npos) << log;
}

TEST_F(LangTest, BadFilesLoadWhatTheyCan) {
    // The first key is 9000 characters long. The second line holds a NUL and a 0xFF byte, and the
    // explicit length 12 keeps the NUL in the string.
    std::string content = std::string(9000, 'n') + " = \"long\"\n";
    content += std::string("bin\x00\xff = \"x\"\n", 12);
    content += "ok = \"fine\"\n";
    // The last line has no closing quote, and its value is expected to run to the end of the line.
    content += "open = \"unterminated\n";
    SYS_List_t* table = SYS_LangSetFile(phraseFile(content).c_str());
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(SYS_LangGetPhrase(table, "ok"), "fine");
    EXPECT_STREQ(SYS_LangGetPhrase(table, "open"), "unterminated");
    SYS_LangDestroy(table);
}

TEST_F(LangTest, Errors) {
    // A name not found in the program directory gives SYS_ERR_NOT_FOUND.
    EXPECT_EQ(SYS_LangSetFile("no_such_phrases.lng"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_NOT_FOUND);
    EXPECT_EQ(SYS_LangSetFile(nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    // A null table is an error, unlike an unknown name, which hands the name back.
    EXPECT_EQ(SYS_LangGetPhrase(nullptr, "x"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_LangDestroy(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

// ---- Code pages ---------------------------------------------------------------

std::vector<unsigned> convert(int part, int target, const std::string& text) {
    // The buffer is oversized and filled with 0xEE, so a write past the reported byte count shows
    // up at out[bytes].
    std::vector<unsigned char> out(text.size() * 4 + 4, 0xEE);
    // bytes starts at -1 so the check below proves the function set it.
    int bytes = -1;
    EXPECT_EQ(SYS_IConvToUCS(part, target, text.data(), (int)text.size(), out.data(), &bytes), 0);
    int width = target == SYS_UCS2 ? 2 : 4;
    // One unit per input byte: 2 bytes each for SYS_UCS2, 4 for SYS_UCS4.
    EXPECT_EQ(bytes, (int)text.size() * width);
    EXPECT_EQ(out[bytes], 0xEE) << "nothing written past the units";
    std::vector<unsigned> units;
    for (int i = 0; i < bytes; i += width) {
        unsigned u = 0;
        // Units are rebuilt most significant byte first, so the expected output is big-endian:
        // 0x0104 arrives as 01 04.
        for (int k = 0; k < width; ++k)
            u = u << 8 | out[i + k];
        units.push_back(u);
    }
    return units;
}

TEST(IConvTest, KnownCodePoints) {
    // part is the ISO 8859 part number. Each case maps one byte to its expected code point,
    // checked at both unit widths. Byte 0x41 in part 2 stays 0x41.
    struct Case {
        int part;
        unsigned char byte;
        unsigned code;
    } cases[] = {
        {2, 0xA1, 0x0104},  {1, 0xE9, 0x00E9},  {15, 0xA4, 0x20AC}, {5, 0xB0, 0x0410},
        {9, 0xDD, 0x0130},  {13, 0xFF, 0x2019}, {4, 0xA2, 0x0138},  {10, 0xBD, 0x2015},
        {14, 0xA1, 0x1E02}, {2, 0x41, 0x0041},
    };
    for (const Case& c : cases) {
        std::string text(1, (char)c.byte);
        EXPECT_EQ(convert(c.part, SYS_UCS2, text), std::vector<unsigned>{c.code}) << c.part;
        EXPECT_EQ(convert(c.part, SYS_UCS4, text), std::vector<unsigned>{c.code}) << c.part;
    }
}

TEST(IConvTest, BigEndianUnitsOfIso88592) {
    unsigned char out[4] = {0, 0, 0, 0};
    int bytes = 0;
    // Here the byte order is checked byte by byte, without the rebuild in convert.
    ASSERT_EQ(SYS_IConvToUCS(2, SYS_UCS2, "\xA1", 1, out, &bytes), 0);
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x04);
}

TEST(IConvTest, Latin1IsTheIdentity) {
    std::string all;
    std::vector<unsigned> expected;
    // Byte 0 is included, because the length is passed explicitly and the function does not stop
    // at a terminator.
    for (int b = 0; b < 256; ++b) {
        all += (char)b;
        expected.push_back((unsigned)b);
    }
    EXPECT_EQ(convert(1, SYS_UCS4, all), expected);
}

TEST(IConvTest, UnknownConverters) {
    char out[8];
    int bytes = 0;
    // Part 0 and part 16 lie outside 1 to 15. Parts 3 and 6 lie inside that range but have no
    // converter. Each gives -1 with SYS_ERR_UNSUPPORTED.
    for (int part : {0, 3, 6, 16}) {
        EXPECT_EQ(SYS_IConvToUCS(part, SYS_UCS2, "a", 1, out, &bytes), -1) << part;
        EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED);
    }
    // A target other than the two unit widths is refused the same way.
    EXPECT_EQ(SYS_IConvToUCS(1, 32, "a", 1, out, &bytes), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED);
    EXPECT_EQ(SYS_IConvToUCS(1, SYS_UCS2, nullptr, 1, out, &bytes), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

} // namespace
