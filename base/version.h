// The project's version, printed the same way by every program.
#pragma once

// The version text, such as "0.85".
const char* SYS_Version();

// When the command line holds "--version": prints "PROGRAM (varlings)
// VERSION" ("varlings VERSION" for the program itself) on standard output
// and returns 1, so that the caller exits with code 0. Otherwise returns 0.
int SYS_VersionSwitch(int argc, char** argv, const char* program);
