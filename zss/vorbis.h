// Vorbis layer: an Ogg Vorbis stream decoded to 16-bit PCM, read through the
// virtual file system.
//
// The stream is opened with SYS_FileOpen, so a name such as "music.ogg" is
// served by a loose file, a mounted directory or a pack entry alike; the
// decoder pulls its bytes through callbacks over that open file. Everything
// handed out is signed 16-bit little-endian PCM with the channels
// interleaved. Positions and sizes in bytes always count decoded PCM
// (frames x channels x 2), never bytes of the Ogg file.
//
// A stream is used by one thread at a time; the sound system hands it to its
// player thread while music plays.
#pragma once

#include "base/file.h"

struct OggVorbis_File;

// An open Vorbis stream, made by Vorbis_Open and released by Vorbis_Close.
typedef struct Vorbis_s {
    SYS_File_t* file;               // the open file the decoder reads
    struct OggVorbis_File* decoder; // libvorbisfile state
    int size;                       // decoded size in bytes (frames x channels x 2)
    int channels;
    int rate; // sampling rate in Hz
} Vorbis_t;

// Opens name as a Vorbis stream; null with error 1 (cannot be opened or is not
// Vorbis) or 5 (out of memory).
Vorbis_t* Vorbis_Open(const char* name);
// Closes the decoder and the file and releases the record; -1 and error 10 for null.
int Vorbis_Close(Vorbis_t* stream);
// Decodes up to length bytes of PCM into buffer (whole frames only); returns the
// byte count, 0 at the end of the stream, below 0 on a decoding error.
int Vorbis_Read(Vorbis_t* stream, void* buffer, int length);
// The decoded position in bytes; -1 and error 10 for null.
int Vorbis_Tell(Vorbis_t* stream);
// The decoded size of the whole stream in bytes; -1 and error 10 for null.
int Vorbis_Size(Vorbis_t* stream);
// The decoded position in seconds; -1 and error 10 for null.
double Vorbis_TimeTell(Vorbis_t* stream);
// Moves to a byte position (bytes / channels / 2 PCM frames); 0, or -1 with
// error 10 for null or a position outside the stream.
int Vorbis_Seek(Vorbis_t* stream, int bytes);
// Moves to a time in milliseconds; 0, or -1 with error 10 for null or a time
// outside the stream.
int Vorbis_SeekTime(Vorbis_t* stream, int milliseconds);
// Decodes the whole stream from its start into one new tracked buffer of the
// stream's size (the caller releases it with SYS_MemFree); *length receives
// the bytes actually decoded. Null with error 10 (null argument or empty
// stream) or 5 (out of memory).
void* Vorbis_Decode(Vorbis_t* stream, int* length);
