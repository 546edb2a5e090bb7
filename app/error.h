// The application's error callback: every error the base library reports
// with a text becomes a fatal message and an orderly shut-down.
//
// The callback closes the demo window, puts the desktop display mode back,
// shows the message ("File not found: NAME." for the file errors 1, 2, 3
// and 11; for a damaged entry (8) or memory running out (5) while a named
// file is read, a sentence naming the file and the cause; the text itself
// otherwise, "Unknown error." without one), runs the
// exit table and ends the process with code 1. The fatal flag makes any
// error raised during that shut-down return at once.
#pragma once

// The callback installed with errSetCallback during the module start-ups.
void DemoErrorCallback(int code, const char* text);
// The message the callback shows for a code and text.
const char* DemoErrorMessage(int code, const char* text, char* buffer, int size);
// 1 once the callback has started a fatal shut-down.
int DemoFatalFlag();
