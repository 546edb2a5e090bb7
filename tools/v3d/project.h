// v3d's effect-project mode (see project.cpp for its command line).
#pragma once

// True when a word of the command line names an effect project (".zex").
bool V3dIsProject(int argc, char** argv);
// Runs the project mode; returns the exit code.
int V3dProjectMain(int argc, char** argv);
