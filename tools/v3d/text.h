// "v3d compile P.toml -o P.zex" and "v3d decompile P.zex -o P.toml": effect
// projects between their text form (engine3d/effect_text.h) and their
// binary form. The output is written beside its name and renamed into
// place, so a failure never leaves a cut file. Exit codes: 0 done, 1 a
// project that cannot be read or an output that cannot be written (one
// message naming the file, line and column), 2 bad usage.
#pragma once

// argv[1] is "compile" or "decompile". Returns the exit code (failures end
// the run).
int V3dConvertProject(int argc, char** argv);
