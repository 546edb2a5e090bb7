// Pieces every drawing tool (ifeview, v3d) needs in the same form: the
// message and exit code of a failure or a bad command line, the values of
// their common switches, absolute paths taken before the program changes
// directory, and the frame read back as an image for a PNG.
//
// Exit codes: 1 for anything that cannot be loaded, drawn or written, 2 for
// a command line that cannot be understood. Messages go to standard error,
// prefixed with the tool's name.
#pragma once

#include <string>

#include "tl/tl.h"
#include "wm/wm.h"

// Names the tool in its messages and gives the usage text shown with a
// command-line problem.
void ToolSetName(const char* name, const char* usage);
// "NAME: problem" on standard error and exit code 2, after the usage text.
[[noreturn]] void ToolUsage(const std::string& problem);
// "NAME: problem" on standard error and exit code 1.
[[noreturn]] void ToolFail(const std::string& problem);
// Errors with a text and framework failures (a file it cannot load) end the
// run through ToolFail, with the message the demo would show in its box.
void ToolInstallErrorHandlers();

// The frame every drawing tool makes: its size and background colour.
struct ToolPicture {
    int width = 1280, height = 720;
    unsigned char bg[3] = {0, 0, 0};
};
// The value after the switch at argv[*i] (and *i moves onto it); a missing
// value is a command-line problem.
const char* ToolValue(int argc, char** argv, int* i);
// Takes the word at argv[*i] when every drawing tool knows it: "--help" and
// "-h" (the usage on standard output, exit code 0), "-size WxH", "-bg
// RRGGBB", and the framework's own switches (any other word starting with
// "-", "-debug-log" and "-mf" with their values). False for anything else
// (a file name, or a switch the tool reads itself before asking).
bool ToolCommonSwitch(int argc, char** argv, int* i, ToolPicture* picture);

// A whole number or decimal ("12", "-0.5", "1e3").
bool ToolParseFloat(const char* text, float* value);
// "WxH" with both sides 1..16384.
bool ToolParseSize(const char* text, int* width, int* height);
// Six hex digits RRGGBB.
bool ToolParseColour(const char* text, unsigned char rgb[3]);

// The path made absolute against the current directory (empty stays empty).
std::string ToolAbsolute(const std::string& path);
// Fails the run ("cannot write PATH (reason)") unless a file can be written
// at the path: checked before anything is loaded or drawn, so a bad output
// name costs nothing and is never reported as a missing input.
void ToolCheckOutput(const std::string& path);
// The directory part of a path ("." for a bare name).
std::string ToolDirectoryOf(const std::string& path);

// Starts the window manager and opens a shown window of the size at the top
// left of the display with every GL table loaded; the size must fit the
// display. `stencilBits` are asked of its pixel format; `offscreen`
// (WM_OFFSCREEN_*) says whether a tool that only writes files may draw
// without a display. Fails the run with a message when any of it cannot be
// done (without a display: what to do instead).
WmWindow* ToolOpenWindow(const char* title, int width, int height, int stencilBits = 0,
                         int offscreen = WM_OFFSCREEN_NEVER);

// For what reads files and draws nothing (listing, exporting): an
// off-screen window when one can be had, else none, with every GL function
// answering nothing, so no display is ever needed. Null in the second case.
WmWindow* ToolOpenQuietWindow(const char* title, int width, int height, int stencilBits = 0);

// Writes the back buffer's lower-left width x height pixels to a PNG, top
// row first; fails the run when it cannot.
void ToolSaveFrame(const std::string& path, int width, int height);
