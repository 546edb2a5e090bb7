// Smooth paths for flying particles (logo break-up tiles, reboot tiles,
// rewind dots).
//
// A path is a handful of points (the demo uses three or four) joined by a
// Catmull-Rom curve written in cubic Bezier form. The tangents are computed
// once when the path is made (PathTangents); PathPoint evaluates the curve
// for a parameter running from 0 at the first point to n - 1 at the last and
// holds the end points outside that range. The scenes evaluate tens of
// thousands of paths per frame, so a path is a fixed-size record and
// PathPoint neither allocates nor branches on anything but the segment.
#pragma once

struct Vec3 {
    float x, y, z;
};

enum { PATH_MAX_POINTS = 4 };

struct Path {
    int n; // points in use, 1..PATH_MAX_POINTS
    Vec3 points[PATH_MAX_POINTS];
    Vec3 tangents[PATH_MAX_POINTS]; // filled by PathTangents
};

// Fills the tangents from the points: (P1 - P0) / 6 at the first point,
// (Pn-1 - Pn-2) / 6 at the last, (Pi+1 - Pi-1) / 6 in between.
void PathTangents(Path* path);
// The point of the path at parameter s: the first point for s <= 0, the last
// for s >= n - 1, else the curve of segment floor(s).
Vec3 PathPoint(const Path* path, float s);
