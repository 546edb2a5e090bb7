// In-place string utilities, fields of separated text, replacement and
// percent coding. Results that are new strings are tracked blocks.
#pragma once

#include "base/mem.h"

char* SYS_TrimLeft(char* s);
char* SYS_Trim(char* s);
char* SYS_StrSwap(char* s, char from, char to);
char* SYS_StrLwr(char* s);
char* SYS_StrUpr(char* s);
int SYS_Items(const char* s, char c);
char* SYS_Cut(const char* s, char* out, char separator, int index);
int SYS_Cuti(const char* s, char separator, int index);
unsigned SYS_Cutu(const char* s, char separator, int index);
float SYS_Cutf(const char* s, char separator, int index);
char* SYS_StrRep(const char* s, const char* pattern, const char* replacement);
char* SYS_Str2Uri(const char* s, char* out);
char* SYS_Uri2Str(const char* s, char* out);
