// Vorbis layer: libvorbisfile over the virtual file system.
//
// libvorbisfile reads its input through four callbacks (read, seek, close,
// tell). Here they forward to the SYS_File functions of the open file, so the
// file's own position is the decoder's position and a pack entry serves the
// stream straight from its decompressed memory. The decoder is always opened
// seekable: the seek callback answers every origin (start, current position,
// end of the file's size), which is what lets the sound system rewind and jump.
//
// The record keeps channels, rate and the decoded size from the first
// logical stream; the sound system refuses streams it cannot play before any
// PCM is decoded.
//
// Dependencies: libvorbisfile (libvorbis, libogg), base (file, mem, log).

#include "zss/vorbis.h"

#include "base/sys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

// ---- Callbacks over SYS_File ------------------------------------------------

static size_t VorbisCbRead(void* ptr, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    size_t want = size * count;
    if (want / size != count || want > INT_MAX) want = INT_MAX - INT_MAX % size;
    int got = SYS_FileRead(static_cast<SYS_File_t*>(source), ptr, (int)want);
    if (got < 0) {
        // The decoder reports a read error only when errno is set with a zero result.
        errno = EIO;
        return 0;
    }
    return (size_t)got / size;
}

static int VorbisCbSeek(void* source, ogg_int64_t offset, int whence) {
    SYS_File_t* file = static_cast<SYS_File_t*>(source);
    ogg_int64_t target;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = (ogg_int64_t)SYS_FileTell(file) + offset;
        break;
    case SEEK_END:
        if (file->size < 0) return -1;
        target = (ogg_int64_t)file->size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > INT_MAX) return -1;
    if (file->size >= 0 && target > file->size) return -1;
    return SYS_FileSeek(file, (int)target) == 0 ? 0 : -1;
}

static int VorbisCbClose(void* source) {
    return SYS_FileClose(static_cast<SYS_File_t*>(source));
}

static long VorbisCbTell(void* source) {
    return SYS_FileTell(static_cast<SYS_File_t*>(source));
}

// ---- Helpers -------------------------------------------------------------------

static int FrameBytes(const Vorbis_t* stream) {
    return stream->channels * 2;
}

static int ClampBytes(ogg_int64_t bytes) {
    if (bytes < 0) return 0;
    return bytes > INT_MAX ? INT_MAX : (int)bytes;
}

// ---- Public functions ----------------------------------------------------------

Vorbis_t* Vorbis_Open(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return nullptr;
    }
    SYS_File_t* file = SYS_FileOpen(name, SYS_FILE_READ);
    if (!file) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return nullptr;
    }
    Vorbis_t* stream = static_cast<Vorbis_t*>(SYS_MemGet(sizeof(Vorbis_t), "vorbis stream"));
    void* decoder_block = SYS_MemGet(sizeof(OggVorbis_File), "vorbis decoder");
    if (!stream || !decoder_block) {
        SYS_MemFree(&stream);
        SYS_MemFree(&decoder_block);
        SYS_FileClose(file);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    OggVorbis_File* decoder = new (decoder_block) OggVorbis_File;

    ov_callbacks callbacks = {VorbisCbRead, VorbisCbSeek, VorbisCbClose, VorbisCbTell};
    if (ov_open_callbacks(file, decoder, nullptr, 0, callbacks) != 0) {
        // A failed open leaves the file to us.
        SYS_FileClose(file);
        SYS_MemFree(&decoder_block);
        SYS_MemFree(&stream);
        errSetLastError(SYS_ERR_NOT_FOUND);
        return nullptr;
    }
    vorbis_info* info = ov_info(decoder, -1);
    stream->file = file;
    stream->decoder = decoder;
    stream->channels = info ? info->channels : 0;
    stream->rate = info ? (int)info->rate : 0;
    ogg_int64_t frames = ov_pcm_total(decoder, -1);
    stream->size = frames > 0 ? ClampBytes(frames * stream->channels * 2) : 0;

    SYS_LOG(SYS_DBG_LEVEL_INFO, "[vorbis]", "stream: %s\n", name);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[vorbis]", " - channels: %d\n", stream->channels);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[vorbis]", " - rate: %dHz\n", stream->rate);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[vorbis]", " - size: %d bytes\n", stream->size);
    return stream;
}

int Vorbis_Close(Vorbis_t* stream) {
    errClear();
    if (!stream) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    // ov_clear closes the file through the close callback.
    ov_clear(stream->decoder);
    void* decoder_block = stream->decoder;
    SYS_MemFree(&decoder_block);
    SYS_MemFree(&stream);
    return 0;
}

int Vorbis_Read(Vorbis_t* stream, void* buffer, int length) {
    if (!stream || !buffer || length < 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    int bitstream = 0;
    // Little-endian, 16-bit, signed.
    return (int)ov_read(stream->decoder, static_cast<char*>(buffer), length, 0, 2, 1, &bitstream);
}

int Vorbis_Tell(Vorbis_t* stream) {
    errClear();
    if (!stream) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return ClampBytes(ov_pcm_tell(stream->decoder) * FrameBytes(stream));
}

int Vorbis_Size(Vorbis_t* stream) {
    errClear();
    if (!stream) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return stream->size;
}

double Vorbis_TimeTell(Vorbis_t* stream) {
    errClear();
    if (!stream) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return ov_time_tell(stream->decoder);
}

int Vorbis_Seek(Vorbis_t* stream, int bytes) {
    errClear();
    if (!stream || bytes < 0 || FrameBytes(stream) <= 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (ov_pcm_seek(stream->decoder, (ogg_int64_t)(bytes / stream->channels / 2)) != 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return 0;
}

int Vorbis_SeekTime(Vorbis_t* stream, int milliseconds) {
    errClear();
    if (!stream || milliseconds < 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (ov_time_seek(stream->decoder, milliseconds / 1000.0) != 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return 0;
}

void* Vorbis_Decode(Vorbis_t* stream, int* length) {
    errClear();
    if (length) *length = 0;
    if (!stream || !length || stream->size <= 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    char* data = static_cast<char*>(SYS_MemGet(stream->size, "vorbis decode"));
    if (!data) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    if (Vorbis_Seek(stream, 0) != 0) {
        SYS_MemFree(&data);
        return nullptr;
    }
    int done = 0;
    while (done < stream->size) {
        int room = stream->size - done;
        int got = Vorbis_Read(stream, data + done, room < 8192 ? room : 8192);
        if (got <= 0) break;
        done += got;
    }
    *length = done;
    return data;
}
