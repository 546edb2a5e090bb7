// The draw profile of bench_scenes (gl_profile.cpp).
#pragma once

// Aims the application's draw, clear and copy calls at timing wrappers.
void GlProfileInstall();
// Charges the draws that follow to the scene row `row`.
void GlProfileRow(const char* row);
// Prints the places whose draws cost at least `minimum` once multiplied by
// `scale` (ms of CPU to the unit printed), the costliest first.
void GlProfilePrint(double scale, double minimum);
