/*
 * Validates a mesh's three buffer sizes and then every face index, returning a message for the
 * first problem found, or an empty string when all checks pass.
 */
#include "base/mesh_file.h"

#include <cstring>

std::string CheckMesh(const char* name, const uint8_t* faces, int faceBytes, int vertexBytes,
                      int normalBytes) {
    std::string mesh = std::string("Mesh ") + name + ": ";
    // A triangle is three 4-byte indices and a vertex three 4-byte floats, so both sizes must be
    // multiples of 12.
    if (faceBytes % 12)
        return mesh + "\".face\" holds " + std::to_string(faceBytes) +
               " bytes, not whole triangles.";
    if (vertexBytes % 12)
        return mesh + "\".vertex\" holds " + std::to_string(vertexBytes) +
               " bytes, not whole vertices.";
    if (normalBytes != vertexBytes)
        return mesh + "\".vertexnormal\" holds " + std::to_string(normalBytes) +
               " bytes, not one normal per vertex.";
    const uint32_t vertexCount = (uint32_t)(vertexBytes / 12);
    // Example: 36 vertex bytes give 3 vertices, so only indices 0 to 2 pass; index i belongs to
    // triangle i/3.
    for (int i = 0; i < faceBytes / 4; ++i) {
        uint32_t index;
        // memcpy reads the index without assuming the byte buffer is 4-byte aligned.
        std::memcpy(&index, faces + 4 * i, 4); // the files are little-endian, as is every target
        if (index >= vertexCount)
            return mesh + "triangle " + std::to_string(i / 3) + " uses vertex " +
                   std::to_string(index) + " of " + std::to_string(vertexCount) + ".";
    }
    return "";
}
