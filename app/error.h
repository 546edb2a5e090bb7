// The application's error callback: every error the base library reports
// with a text becomes a fatal message and an orderly shut-down.
//
// The callback closes the demo window, puts the desktop display mode back,
// shows the base library's message for the error (errMessage: "File not found: NAME." for the
// file errors, a sentence naming the file and the cause for a damaged entry
// or memory running out while it is read), runs the
// exit table and ends the process with code 1. The fatal flag makes any
// error raised during that shut-down return at once.
#pragma once

// The error module's start-up: installs the callback below with
// errSetCallback, and the error box (DemoErrorBox) as the framework's fatal
// hook, so that a failure the texture cache or the layer loader cannot go on
// from shows the demo's box and runs the exit table.
void DemoErrorModuleStart();
// The callback installed with errSetCallback during the module start-ups.
void DemoErrorCallback(int code, const char* text);
// 1 once the callback has started a fatal shut-down.
int DemoFatalFlag();
