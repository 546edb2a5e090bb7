// The capture steps of the frame loop: where each frame is drawn, read back
// and sent.
//
// CaptureRunBegin opens the capture target: an off-screen framebuffer of the
// capture size when the driver has framebuffer objects (so the frames do not
// depend on what the window system does with the window), the window's back
// buffer otherwise; it writes the span's audio and, for a video file, starts
// the encoder. CaptureRunFrame reads frame k back into one buffer kept for
// the whole capture and writes it as a PNG or into the encoder's pipe.
// CaptureRunEnd finishes the file and checks that it holds every frame.
// Every failure is fatal: a message on standard error and exit code 1, with
// no incomplete video file left behind.
#pragma once

// Call after loading, before the first frame.
void CaptureRunBegin();
// Call after frame k is drawn, before it is presented.
void CaptureRunFrame(long long k);
// Call after the loop, with the number of frames drawn.
void CaptureRunEnd(long long drawn);
