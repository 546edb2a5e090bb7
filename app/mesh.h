// The meshes: three headerless little-endian files per mesh (".face": u32
// index triples, ".vertex" and ".vertexnormal": float triples) read whole
// and kept for the run, and uploaded once into three buffer objects.
//
// The loader reads and checks them (LoadMesh, loading.h): files that do not
// hold whole records, normals that do not match the vertices, or indices
// past the last vertex stop the program with a message naming the mesh, so
// nothing is ever drawn out of bounds.
#pragma once

#include <cstdint>
#include <string>

// One mesh: the three file buffers, counts, and the three buffer objects.
struct Mesh {
    std::string name;
    uint8_t* faces = nullptr;
    uint8_t* vertices = nullptr;
    uint8_t* normals = nullptr;
    int triangleCount = 0;
    int vertexCount = 0;
    unsigned int vertexBuffer = 0, normalBuffer = 0, indexBuffer = 0;
};

// Draws the mesh with one indexed call; material, texture, program and
// transforms are the caller's.
void DrawMesh(const Mesh* mesh);
