// JPEG codec on libjpeg (the distribution's libjpeg-turbo).
//
// Reading decompresses the file already in memory through our own source
// manager. Unlike the usual memory source it does not pad a file that ends
// early with an end marker: running out of bytes is a fatal error, so a file
// cut short fails with error 1002 instead of returning a half-grey picture.
// Fatal libjpeg errors jump back to the reader, which releases what it made
// and names the cause: 1002 for a file cut short, 5 when memory ran out, 8
// for damaged data. Pixels come out R,G,B or grey,
// top row first (type 1).
//
// Writing compresses one image per file with the loader's JPEG options
// (quality, baseline tables, optimised coding, smoothing, progressive). An
// image with alpha is written as two files: the colour under the given
// name, and the alpha bytes as a grey picture under the companion name
// ("x.jpg" -> "x_a.jpg", made by the same rule the loader looks for it
// with).

#include "tl/tl_internal.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool truncated;
    bool outOfMemory;
};

void txJpegErrorExit(j_common_ptr cinfo) {
    auto* error = (JpegError*)cinfo->err;
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    TX_LOG("[TL][jpeg]", " ! %s\n", message);
    error->outOfMemory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
    longjmp(error->jump, 1);
}

void txJpegSilent(j_common_ptr, int) {}

// ---- Memory source ----

void txJpegInitSource(j_decompress_ptr) {}

boolean txJpegFillInput(j_decompress_ptr cinfo) {
    ((JpegError*)cinfo->err)->truncated = true;
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void txJpegSkipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    if ((size_t)count > src->bytes_in_buffer) txJpegFillInput(cinfo);
    src->next_input_byte += count;
    src->bytes_in_buffer -= (size_t)count;
}

void txJpegTermSource(j_decompress_ptr) {}

// ---- File destination ----

struct JpegDestination {
    jpeg_destination_mgr manager;
    SYS_File_t* file;
    JOCTET buffer[16384];
};

void txJpegInitDestination(j_compress_ptr cinfo) {
    auto* dest = (JpegDestination*)cinfo->dest;
    dest->manager.next_output_byte = dest->buffer;
    dest->manager.free_in_buffer = sizeof dest->buffer;
}

boolean txJpegEmpty(j_compress_ptr cinfo) {
    auto* dest = (JpegDestination*)cinfo->dest;
    if (!txWriteBytes(dest->file, dest->buffer, sizeof dest->buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->manager.next_output_byte = dest->buffer;
    dest->manager.free_in_buffer = sizeof dest->buffer;
    return TRUE;
}

void txJpegTermDestination(j_compress_ptr cinfo) {
    auto* dest = (JpegDestination*)cinfo->dest;
    long long used = (long long)(sizeof dest->buffer - dest->manager.free_in_buffer);
    if (used > 0 && !txWriteBytes(dest->file, dest->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Writes `pixels` (width x height, `components` bytes each, rows top first)
// as one JPEG file. With `swap` the first and third byte of every pixel are
// exchanged on the way; with `step` larger than `components` only the first
// `components` bytes of each pixel are used (or, for a grey picture made from
// one channel, the byte at `channel`). 0, or -1 with the last error set.
int txJpegWriteFile(const char* name, const uint8_t* pixels, int width, int height, int step,
                    int components, int channel, bool swap) {
    SYS_File_t* file = txCreateFile(name, SYS_ERR_REPORT);
    if (!file) return -1;
    TX_LOG("[TL][jpeg]", "JPEG name: %s\n", name);
    TX_LOG("[TL][jpeg]", " size: %dx%d %dbits\n", width, height, components * 8);

    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = txJpegErrorExit;
    error.manager.emit_message = txJpegSilent;
    JpegDestination* volatile dest = nullptr;
    JSAMPLE* volatile row = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        JpegDestination* d = dest;
        JSAMPLE* r = row;
        SYS_MemFree(&d);
        SYS_MemFree(&r);
        SYS_FileClose(file);
        return txFail(SYS_ERR_MEMORY);
    }
    jpeg_create_compress(&cinfo);
    dest = (JpegDestination*)SYS_MemGet(sizeof(JpegDestination), "txJpeg destination");
    row = (JSAMPLE*)SYS_MemGet((long long)width * components, "txJpeg row");
    if (!dest || !row) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    dest->file = file;
    dest->manager.init_destination = txJpegInitDestination;
    dest->manager.empty_output_buffer = txJpegEmpty;
    dest->manager.term_destination = txJpegTermDestination;
    cinfo.dest = &dest->manager;

    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, tx_settings.jpegQuality, tx_settings.jpegBaseline ? TRUE : FALSE);
    cinfo.optimize_coding = tx_settings.jpegOptimize ? TRUE : FALSE;
    cinfo.smoothing_factor = std::clamp(tx_settings.jpegSmoothing, 0, 100);
    if (tx_settings.jpegProgressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const long long stride = (long long)width * step;
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = pixels + cinfo.next_scanline * stride;
        if (components == 1) {
            for (int x = 0; x < width; ++x)
                row[x] = src[x * step + channel];
        } else if (swap && step == 3) {
            txCopySwapped(row, src, width, 3);
        } else if (swap) {
            for (int x = 0; x < width; ++x) {
                row[x * 3 + 0] = src[x * step + 2];
                row[x * 3 + 1] = src[x * step + 1];
                row[x * 3 + 2] = src[x * step + 0];
            }
        } else {
            for (int x = 0; x < width; ++x)
                memcpy(row + x * 3, src + x * step, 3);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    JpegDestination* d = dest;
    JSAMPLE* r = row;
    SYS_MemFree(&d);
    SYS_MemFree(&r);
    // What is still buffered is written at the close: a full disk shows there.
    if (SYS_FileClose(file) != 0) return txFail(SYS_ERR_REPORT);
    return 0;
}

} // namespace

int txJpegDetect(const uint8_t* b, int count) {
    return count >= 10 && !memcmp(b + 6, "JFIF", 4) ? 0 : -1;
}

txBitmap* txJpegRead(const uint8_t* b, int count) {
    TX_LOG("[TL][jpeg]", "JPEG: %s\n", txCurrentName());
    jpeg_decompress_struct cinfo;
    JpegError error;
    error.truncated = false;
    error.outOfMemory = false;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = txJpegErrorExit;
    error.manager.emit_message = txJpegSilent;
    jpeg_source_mgr source;
    txBitmap* volatile image = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return txDiscard(image, error.truncated     ? (int)TX_ERR_SHORT
                                : error.outOfMemory ? (int)SYS_ERR_MEMORY
                                                    : (int)SYS_ERR_COMPRESS);
    }
    jpeg_create_decompress(&cinfo);
    source.next_input_byte = b;
    source.bytes_in_buffer = (size_t)count;
    source.init_source = txJpegInitSource;
    source.fill_input_buffer = txJpegFillInput;
    source.skip_input_data = txJpegSkipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = txJpegTermSource;
    cinfo.src = &source;
    jpeg_read_header(&cinfo, TRUE);
    // Huffman coding spends at least a bit on every block; a header that
    // claims far more pixels than the file could describe is refused before
    // the decoder allocates for them.
    const long long claimed = (long long)cinfo.image_width * cinfo.image_height;
    if (!txPixelBudget(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return txDiscard(nullptr, 0);
    }
    const long long bytes = txImageBytes((int)std::min<JDIMENSION>(cinfo.image_width, 1u << 30),
                                         (int)std::min<JDIMENSION>(cinfo.image_height, 1u << 30),
                                         cinfo.num_components * 8);
    if (bytes < 0 || claimed > (long long)count * 8 * 64 * 64) {
        jpeg_destroy_decompress(&cinfo);
        return txDiscard(nullptr, TX_ERR_SHORT);
    }
    if (cinfo.out_color_space == JCS_RGB && txDeliverOrder(TX_TYPE_RGB))
        cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const int width = (int)cinfo.output_width, height = (int)cinfo.output_height;
    const int components = cinfo.output_components;
    const long long size = (long long)width * height * components;
    TX_LOG("[TL][jpeg]", " size: %dx%d bits: %d\n", width, height, components * 8);
    TX_LOG("[TL][jpeg]", " imagesize[0]: %lu\n", (unsigned long)size);

    image = txNewRecord();
    if (!image) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    image->type = TX_TYPE_RGB;
    image->width = width;
    image->height = height;
    image->bpp = components * 8;
    image->subtype = txSubtypeForBpp(image->bpp, false);
    if (!txAllocLevel(image, 0, size)) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    const long long stride = (long long)width * components;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {image->data[0] + cinfo.output_scanline * stride};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

int txJpegWrite(const char* name, txBitmap* image) {
    tx_settings.jpegQuality = std::clamp(tx_settings.jpegQuality, 0, 100);
    const int subtype = image->subtype;
    if ((image->type != 0 && image->type != 1) || subtype < 0 || subtype > 3)
        return txFail(TX_ERR_LAYOUT);
    const int step = image->bpp / 8;
    const bool depthFits = subtype == 3   ? step == 1
                           : subtype == 2 ? step == 4
                                          : (step == 3 || step == 4);
    const long long bytes = txImageBytes(image->width, image->height, image->bpp);
    if (!depthFits || bytes < 0 || !image->data[0] || image->size[0] < bytes)
        return txFail(TX_ERR_LAYOUT);
    const int w = image->width, h = image->height;
    switch (subtype) {
    case 0:
        return txJpegWriteFile(name, image->data[0], w, h, step, 3, 0, true);
    case 1:
        return txJpegWriteFile(name, image->data[0], w, h, step, 3, 0, false);
    case 3:
        return txJpegWriteFile(name, image->data[0], w, h, 1, 1, 0, false);
    default:
        break;
    }
    // Colour and alpha: the colour in B,G,R order like subtype 0, then the
    // fourth bytes as a grey companion.
    if (txJpegWriteFile(name, image->data[0], w, h, 4, 3, 0, true) != 0) return -1;
    char alphaName[512];
    txAlphaName(name, alphaName);
    return txJpegWriteFile(alphaName, image->data[0], w, h, 4, 1, 3, false);
}
