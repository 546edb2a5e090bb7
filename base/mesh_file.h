// Mesh files: a mesh is three little-endian files side by side, ".face"
// (three u32 vertex indices per triangle), ".vertex" (three floats per
// vertex) and ".vertexnormal" (one normal per vertex). The check below is
// what a loader runs before the buffers reach the GL, so no index can point
// outside the vertices.
#pragma once

#include <cstdint>
#include <string>

// Checks the three file sizes and every index; an empty string when the mesh
// is sound, else the message naming the mesh and what is wrong.
std::string CheckMesh(const char* name, const uint8_t* faces, int faceBytes, int vertexBytes,
                      int normalBytes);
