// Where the program's data lives.
#pragma once

// The directory that holds the show's data, with a trailing "/", as a
// tracked string (SYS_MemFree releases it): the program's own directory when
// "data.dat" is there (a build tree, or a copy of the program beside its
// pack); else the installed data directory (share/varlings of the prefix the
// program was installed into) when "data.dat" is there; else the program's
// own directory, where loose files are then looked for. Null only when
// memory runs out.
char* SYS_DataDir();
