// Drawing a mesh from its buffer objects; see mesh.h.
#include "app/mesh.h"

#include "gl/gl.h"

// A null mesh, or one with no triangles, returns before any client state or buffer binding
// changes.
void DrawMesh(const Mesh* mesh) {
    if (!mesh || mesh->triangleCount == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh->vertexBuffer);
    // A stride of 12 means three packed floats; with a buffer bound, the null pointer is offset
    // zero into that buffer.
    glVertexPointer(3, GL_FLOAT, 12, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh->normalBuffer);
    glNormalPointer(GL_FLOAT, 12, nullptr);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh->indexBuffer);
    glDrawElements(GL_TRIANGLES, mesh->triangleCount * 3, GL_UNSIGNED_INT, nullptr);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // Unbinding afterwards means later client-memory pointers are read as addresses rather than as
    // offsets into these buffers.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}
