// Code pages: ISO 8859 text to big-endian UCS-2 or UCS-4 units.
#pragma once

enum { SYS_UCS2 = 30, SYS_UCS4 = 31 };
// Converts ISO 8859 text to big-endian UCS-2 (30) or UCS-4 (31) units.
int SYS_IConvToUCS(int part, int target, const char* text, int length, void* out, int* out_bytes);
