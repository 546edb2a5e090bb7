// Compressed blocks (the pack's and the configuration's) and checksums over
// zlib.
#pragma once

// Compressed block: u32 size, u32 compressed length, u32 CRC-32 of the
// compressed bytes, zlib stream.
int SYS_ZSetCompLevel(int level);
int SYS_ZCompress(const void* data, int length, void** block, int* block_length);
int SYS_ZUncompress(const void* block, void** data, int* length);
// Same as SYS_ZUncompress for a block of known stored length: never reads
// past block_length bytes (error 8 when the block claims more).
int SYS_ZUncompressSized(const void* block, int block_length, void** data, int* length);
long SYS_ZCrc32(const void* data, int length);
long SYS_ZAdler(const void* data, int length);
