// The metaball field and its surface, polygonised by marching cubes.
//
// The metaball scene fills a 32 x 32 x 32 field of floats every frame and
// asks for the surface where the field equals 1.0. The field is cut into
// cells of eight grid points; the corner table (built once) lists the field
// indices of every cell's corners in the standard marching-cubes corner
// order, so the per-frame walk is a flat loop over that table. For each cell
// the corners at or below 1.0 form the cube index; the standard edge table
// says which cube edges the surface crosses, the standard triangle table how
// to join the crossing points into triangles. Every vertex carries the
// field's central difference at its nearest grid point as its normal,
// pointing where the field falls (GL_NORMALIZE is on when it is drawn).
//
// Grid point (X, Y, Z) is field index n^2 X + n Y + Z and is emitted at
// coordinates (X, Y, Z). Neighbours outside the grid are read from the
// nearest grid point inside it, so a surface touching the border never reads
// outside the field.
#pragma once

#include <cstdint>
#include <vector>

enum { METABALL_GRID = 32 };

// The field indices of each cell's eight corners, cell after cell.
struct CornerTable {
    int n = 0;                    // grid points per axis
    std::vector<int32_t> corners; // (n - 1)^3 * 8 entries
};

// The corner table for an n x n x n field (n >= 2; smaller n gives no cells).
CornerTable BuildCornerTable(int n);

// Receives one vertex of the surface: its normal and its position in grid
// coordinates. Vertices come three by three, one triangle after another.
typedef void (*PolygoniseSink)(const float normal[3], const float vertex[3], void* user);

// Walks every cell and hands each triangle's vertices to sink; returns the
// number of triangles.
int PolygoniseTo(const float* field, const CornerTable& table, PolygoniseSink sink, void* user);

// Emits the surface through glNormal3fv / glVertex3fv inside a
// glBegin(GL_TRIANGLES) that the caller opened.
void Polygonise(const float* field, const CornerTable& table);

// The standard tables: corner pairs of the 12 edges, the 256-entry edge
// table (bit e set when edge e is crossed) and the 256 x 16 triangle table
// (edge triples, ending at -1).
extern const int kCubeEdgeCorners[12][2];
extern const int kCubeCornerOffsets[8][3];
extern const uint16_t kEdgeTable[256];
extern const int8_t kTriTable[256][16];
