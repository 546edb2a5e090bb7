// ztx: look at image files and convert them between the texture loader's
// formats.
//
//   ztx info FILE
//   ztx convert IN OUT [-format tga|png|jpg|pnm|ddz] [-quality N]
//
// Both commands load through txLoad, so the format is recognised from the
// file's contents and the codecs are exactly those the program uses. "info"
// loads S3TC files with their blocks kept and names the layout in words
// beside the numbers. "convert" takes whatever the loader reads to whatever
// the writer writes: S3TC files are decoded (unless the output is DDZ, which
// is written from the blocks), and palette, 16-bit, grey-with-alpha and
// 5:5:5 images are widened or narrowed to the writer's 8-bit layouts
// (plain.h). The images stay in the loader's default B,G,R channel order,
// the order the writers expect.
//
// Exit codes: 0 done, 1 a file could not be read or written, 2 bad usage.
// The base library sees the command line too, so "-v" or "-c" write a log
// and "-debug-tl" makes the loader verbose.

#include "base/sys.h"
#include "base/version.h"
#include "tl/tl.h"
#include "tools/ztx/plain.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: ztx info FILE\n"
    "       ztx convert IN OUT [-format tga|png|jpg|pnm|ddz] [-quality N]\n"
    "       ztx --help | --version\n"
    "\n"
    "info     prints format, width, height, bits, levels, subtype and the layout\n"
    "         in words of FILE\n"
    "convert  loads IN (any format the loader recognises) and writes OUT; the\n"
    "         output format is -format, or else taken from OUT's ending\n"
    "         (.tga .png .jpg .jpeg .pnm .ppm .pgm .ddz .ztx)\n"
    "-quality JPEG quality 0-100 (default 75)\n"
    "\n"
    "Palette, 16-bit, grey and S3TC images are converted to what the output\n"
    "format holds. ddz output needs a DDS input.\n"
    "Exit codes: 0 done, 1 bad file, 2 bad usage.\n";

enum { kOk = 0, kBadFile = 1, kBadUsage = 2 };

int usageError(const char* message) {
    fprintf(stderr, "ztx: %s\n%s", message, kUsage);
    return kBadUsage;
}

// What the writers write, for a -format or an ending that names none of them.
const char kWritable[] = "tga, png, jpg (jpeg), pnm (ppm, pgm) and ddz (ztx)";

// The reason for an error code, as the step that failed (reading a file, or
// writing one) sees it.
const char* errorText(int code, bool writing) {
    if (code == TX_ERR_UNKNOWN) {
        static char text[128];
        if (!writing) return txLoadErrorText(code);
        snprintf(text, sizeof text, "no writer for this format (ztx writes %s)", kWritable);
        return text;
    }
    switch (code) {
    case SYS_ERR_NOT_FOUND:
        return "file not found";
    case SYS_ERR_CREATE:
        return "output file cannot be created";
    case SYS_ERR_READ:
        return "file could not be read to its end";
    case SYS_ERR_MEMORY:
        return "out of memory";
    case SYS_ERR_RANGE: {
        static char text[96];
        snprintf(text, sizeof text, "image has more pixels than the loader's budget of %lld",
                 (long long)TX_MAX_PIXELS);
        return text;
    }
    case SYS_ERR_COMPRESS:
        return "damaged image data";
    case SYS_ERR_REPORT:
        return "output file cannot be created";
    case TX_ERR_SHORT:
        return "file does not hold what its header claims (cut short, or sizes that do not fit)";
    case TX_ERR_DEPTH:
        return "bit depth not supported";
    case TX_ERR_LAYOUT:
        return "image layout not supported by the writer";
    default:
        return "failed";
    }
}

// Format id for a -format word or a file ending; -1 when unknown.
int formatOf(const char* word) {
    static const struct {
        const char* word;
        int format;
    } kFormats[] = {{"tga", TX_FORMAT_TGA},   {"png", TX_FORMAT_PNG}, {"jpg", TX_FORMAT_JPEG},
                    {"jpeg", TX_FORMAT_JPEG}, {"pnm", TX_FORMAT_PNM}, {"ppm", TX_FORMAT_PNM},
                    {"pgm", TX_FORMAT_PNM},   {"ddz", TX_FORMAT_DDZ}, {"ztx", TX_FORMAT_DDZ}};
    for (const auto& f : kFormats)
        if (!strcasecmp(word, f.word)) return f.format;
    return -1;
}

int formatOfName(const char* name) {
    const char* slash = strrchr(name, '/');
    const char* dot = strrchr(slash ? slash : name, '.');
    return dot ? formatOf(dot + 1) : -1;
}

// Loads with S3TC blocks kept or decoded; prints the reason on failure.
txBitmap* load(const char* name, bool keepBlocks) {
    // The file system would open a directory and fail on the first read;
    // say what it is instead.
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        fprintf(stderr, "ztx: %s: %s, not an image file\n", name,
                S_ISDIR(st.st_mode) ? "a directory" : "not a regular file");
        return nullptr;
    }
    for (int option : {TX_DXT1, TX_DXT3, TX_DXT5})
        txOptions(option, keepBlocks ? 1 : 0);
    txOptions(TX_OPT_DDZ_COMPRESSED, keepBlocks ? 1 : 0);
    txBitmap* image = txLoad(name);
    if (!image) {
        int code = errGetLastError();
        fprintf(stderr, "ztx: %s: %s (error %d)\n", name, errorText(code, false), code);
    }
    return image;
}

// The subtype in words: the channel layout, or the S3TC block format.
const char* subtypeText(const txBitmap* image) {
    if (image->type == TX_TYPE_S3TC)
        return image->subtype == TX_DXT1   ? "DXT1 blocks"
               : image->subtype == TX_DXT3 ? "DXT3 blocks"
               : image->subtype == TX_DXT5 ? "DXT5 blocks"
                                           : "S3TC blocks of an unknown kind";
    switch (image->subtype) {
    case 0:
        return "three channels, B,G,R";
    case 1:
        return "three channels, R,G,B";
    case 2:
        return "colour and alpha";
    case 3:
        return "luminance";
    case 4:
        return "palette indices";
    default:
        return "none of the writers' layouts";
    }
}

int info(const char* name) {
    txBitmap* image = load(name, true);
    if (!image) return kBadFile;
    const txCodec* codec = txGetCodec(image->format);
    printf("format: %s\n", codec ? codec->description : "unknown");
    printf("width: %d\n", image->width);
    printf("height: %d\n", image->height);
    printf("bits: %d\n", image->bpp);
    printf("levels: %d\n", image->levels);
    printf("subtype: %s\n", subtypeText(image));
    printf("layout: %s\n", DescribeLayout(image, ReadPngHeader(name)).c_str());
    txFree(&image);
    return kOk;
}

int convert(const char* in, const char* out, int format) {
    txBitmap* image = load(in, format == TX_FORMAT_DDZ);
    if (!image) return kBadFile;
    // DDZ packs a DDS file's S3TC blocks as they are; there is no encoder.
    if (format == TX_FORMAT_DDZ &&
        (image->format != TX_FORMAT_DDS || image->type != TX_TYPE_S3TC)) {
        const txCodec* codec = txGetCodec(image->format);
        fprintf(stderr,
                "ztx: %s: DDZ output needs a DDS input with S3TC blocks (DXT1, DXT3 or DXT5); "
                "%s is a %s image (%s)\n",
                out, in, codec ? codec->description : "different",
                DescribeLayout(image, ReadPngHeader(in)).c_str());
        txFree(&image);
        return kBadFile;
    }
    if (format != TX_FORMAT_DDZ && !MakePlain(image, ReadPngHeader(in))) {
        fprintf(stderr, "ztx: %s: %s (%s) cannot be converted\n", in,
                DescribeLayout(image, ReadPngHeader(in)).c_str(), errorText(TX_ERR_LAYOUT, true));
        txFree(&image);
        return kBadFile;
    }
    // PNM has no alpha: keep the colour.
    if (format == TX_FORMAT_PNM && image->bpp == 32 && image->type != TX_TYPE_S3TC) tx32to24(image);
    int result = txSave(format, out, image);
    int code = errGetLastError();
    txFree(&image);
    if (result != 0) {
        fprintf(stderr, "ztx: %s: %s (error %d)\n", out, errorText(code, true), code);
        return kBadFile;
    }
    return kOk;
}

int run(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-help" || command == "-h") {
        fputs(kUsage, stdout);
        return kOk;
    }
    if (command == "info") {
        if (argc != 3) return usageError("info takes one file");
        return info(argv[2]);
    }
    if (command != "convert") return usageError("unknown command");

    const char* files[2] = {nullptr, nullptr};
    int fileCount = 0;
    int format = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-format" || word == "-quality") {
            if (i + 1 >= argc) return usageError("option without a value");
            const char* value = argv[++i];
            if (word == "-format") {
                format = formatOf(value);
                if (format < 0) {
                    const std::string problem = std::string("unknown output format \"") + value +
                                                "\"; ztx writes " + kWritable;
                    return usageError(problem.c_str());
                }
            } else {
                char* end = nullptr;
                long quality = strtol(value, &end, 10);
                if (!*value || *end || quality < 0 || quality > 100)
                    return usageError("quality must be a number from 0 to 100");
                txOptions(TX_OPT_JPEG_QUALITY, (int)quality);
            }
        } else if (word.size() > 1 && word[0] == '-') {
            // The base library's own switches ("-v", "-c", "-debug-tl", ...).
            continue;
        } else {
            if (fileCount == 2) return usageError("too many files");
            files[fileCount++] = argv[i];
        }
    }
    if (fileCount != 2) return usageError("convert takes an input and an output file");
    if (format < 0) format = formatOfName(files[1]);
    if (format < 0) {
        const std::string problem = std::string("cannot tell the output format from the name ") +
                                    files[1] + "; use -format or one of the endings of " +
                                    kWritable;
        return usageError(problem.c_str());
    }
    return convert(files[0], files[1], format);
}

} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "ztx")) return kOk;
    SYS_BaseInit(nullptr, argc, argv, nullptr);
    txInit(nullptr);
    int code = run(argc, argv);
    SYS_BaseDone();
    return code;
}
