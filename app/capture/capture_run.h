// The capture steps of the frame loop: the demo's recorder (vcap/vcap_record.h)
// with the show's music as its sound. CaptureRunBegin opens the target and
// writes the span's audio, CaptureRunFrame reads frame k back and sends it,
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
// True while the frames are drawn off-screen: the window then shows nothing
// of them, and presenting it would only cost time.
bool CaptureRunOffscreen();
