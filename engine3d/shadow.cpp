// Shadow volumes: lit faces, contour, extrusion and the stencil draw.
//
// The per-face tables (`facenormals`, `facecentres`, `neighbours`,
// `lightvisible`, `contour`) and the scene's volume corner and index tables
// come from the loader, sized for the worst case of three contour edges per
// face of the whole scene; nothing is allocated here. A neighbour index
// outside the face table (a damaged file) is treated like a missing
// neighbour, and the extrusion never writes past the corner table.
#include "engine3d/shadow.h"

#include "base/sys.h"
#include "engine3d/render.h"
#include "gl/gl.h"

namespace {

_3DV_VECTOR Add(_3DV_VECTOR a, _3DV_VECTOR b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
_3DV_VECTOR Sub(_3DV_VECTOR a, _3DV_VECTOR b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
_3DV_VECTOR Scale(_3DV_VECTOR a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}

// Room for volume quads is three per face summed over every object of the scene, the worst case
// the corner table is sized for; objects of 100 and 20 faces give 360 quads, that is 1440 corners.
int64_t VolumeQuadRoom(const _3DV_SCENE* s) {
    int64_t faces = 0;
    for (int i = 0; i < s->objectcount; ++i)
        faces += s->objects[i].facecount;
    return 3 * faces;
}

} // namespace

// A face is marked when the vector from the light to its centre, moved by the object's animated
// offset, has a positive dot product with the face normal: light at the origin, centre (0,0,5) and
// normal (0,0,1) give 5, so the face is marked.
void MarkLitFaces(_3DV_OBJECT* o, _3DV_VECTOR light, _3DV_VECTOR offset) {
    if (!o->lightvisible || !o->facecentres || !o->facenormals) return;
    for (int f = 0; f < o->facecount; ++f) {
        const _3DV_VECTOR c = Sub(Add(o->facecentres[f], offset), light);
        const _3DV_VECTOR n = o->facenormals[f];
        o->lightvisible[f] = (c.x * n.x + c.y * n.y + c.z * n.z) > 0;
    }
}

// Edge e of a marked face is a contour edge when the face across it is absent (no neighbour table,
// or -1), outside the face table, or unmarked; unmarked faces get all three flags cleared.
void FindContour(_3DV_OBJECT* o) {
    if (!o->contour || !o->lightvisible) return;
    for (int f = 0; f < o->facecount; ++f) {
        o->contour[f] = {{0, 0, 0}};
        if (!o->lightvisible[f]) continue;
        for (int e = 0; e < 3; ++e) {
            const int32_t n = o->neighbours ? o->neighbours[f].v[e] : -1;
            o->contour[f].e[e] = n < 0 || n >= o->facecount || !o->lightvisible[n];
        }
    }
}

// Appends quads after `volumequadcount`, so the caller resets it first. Each contour edge A→B
// becomes A, A pushed away from the light by `volumelength` times (A − light), the same for B,
// then B. With the light at the origin, A = (1,0,0) and k = 10, the far corner is (11,0,0).
void ExtrudeContour(_3DV_SCENE* s, _3DV_OBJECT* o, _3DV_VECTOR light, _3DV_VECTOR offset) {
    if (!s->volumevertices || !o->contour || !o->faces || !o->vertices) return;
    const int64_t room = VolumeQuadRoom(s);
    const float k = s->volumelength;
    for (int f = 0; f < o->facecount; ++f) {
        const int32_t idx[3] = {o->faces[f].a, o->faces[f].b, o->faces[f].c};
        for (int e = 0; e < 3; ++e) {
            if (!o->contour[f].e[e]) continue;
            // Edge e runs from corner e to the next corner, matching the edge numbering that
            // `neighbours` is read with in FindContour.
            const int32_t a = idx[e], b = idx[(e + 1) % 3];
            if (a < 0 || a >= o->vertexcount || b < 0 || b >= o->vertexcount) continue;
            // The whole extrusion stops at the room limit rather than skipping, so later edges of
            // this object are dropped.
            if (s->volumequadcount >= room) return;
            const _3DV_VECTOR A = Add(o->vertices[a], offset), B = Add(o->vertices[b], offset);
            _3DV_VECTOR* q = &s->volumevertices[4 * (int64_t)s->volumequadcount];
            q[0] = A;
            q[1] = Add(A, Scale(Sub(A, light), k));
            q[2] = Add(B, Scale(Sub(B, light), k));
            q[3] = B;
            ++s->volumequadcount;
        }
    }
}

// Colour and depth writes are off and depth testing is on, so the volumes change only the stencil,
// and only where they lie in front of the depth already drawn.
void RenderShadowVolumes(_3DV_SCENE* s, _3DV_VECTOR light, float t) {
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    s->volumequadcount = 0;
    for (int i = 0; s->objects && i < s->objectcount; ++i) {
        _3DV_OBJECT* o = &s->objects[i];
        if (!o->visible || !o->castshadow) continue;
        // The count is reset per object, so the buffer upload and draws below cover only this
        // object's quads.
        s->volumequadcount = 0;
        _3DV_VECTOR offset = {0, 0, 0};
        if (o->positionkeycount > 0 && o->positionkeys)
            offset = SceneLinearTrack(o->positionkeys, o->positionkeycount, t);
        MarkLitFaces(o, light, offset);
        FindContour(o);
        ExtrudeContour(s, o, light, offset);
        if (s->volumequadcount == 0) continue;
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)s->volumevertexbuffer);
        // 48 bytes per quad: four corners of three 4-byte floats.
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)s->volumequadcount * 48,
                        s->volumevertices, GL_DYNAMIC_DRAW_ARB);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 12, nullptr);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLuint)s->volumeindexbuffer);
        // Front faces of the volume add one and back faces subtract one, so a pixel behind more
        // front faces than back faces keeps a nonzero stencil value.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        glCullFace(GL_BACK);
        glDrawElements(GL_TRIANGLES, 6 * s->volumequadcount, GL_UNSIGNED_INT, nullptr);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        glCullFace(GL_FRONT);
        glDrawElements(GL_TRIANGLES, 6 * s->volumequadcount, GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
    glCullFace(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDepthMask(GL_TRUE);
    glEnable(GL_TEXTURE_2D);
}

// The stencil depth is queried on every call; the static flag only keeps the message to one log
// line.
bool ShadowStencilAvailable() {
    static bool logged = false;
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    if (bits > 0) return true;
    if (!logged) {
        logged = true;
        SYS_DbgLog("3DVANTOR: the window has no stencil buffer; shadows are skipped\n");
    }
    return false;
}

void RenderSceneShadowed(_3DV_SCENE* s, _3DV_VECTOR light, float t,
                         void (*whileDepthHolds)(_3DV_SCENE*, float)) {
    if (!ShadowStencilAvailable()) {
        RenderScene(s, t);
        if (whileDepthHolds) whileDepthHolds(s, t);
        return;
    }
    // The first pass fills the depth buffer the volumes are tested against, and the callback runs
    // while that depth is still present.
    RenderSceneColored(s, t);
    if (whileDepthHolds) whileDepthHolds(s, t);
    RenderShadowVolumes(s, light, t);
    glClear(GL_DEPTH_BUFFER_BIT);
    // After the depth clear the scene is drawn again only where the stencil stayed 0, which is
    // outside every volume.
    glStencilFunc(GL_EQUAL, 0, ~0u);
    RenderScene(s, t);
    glDisable(GL_STENCIL_TEST);
}

// `i` must be a valid light index; a position track, when present, takes precedence over the fixed
// `pos`.
_3DV_VECTOR SceneLightPosition(const _3DV_SCENE* s, int i, float t) {
    const _3DV_LIGHT& l = s->lights[i];
    if (l.positionkeycount > 0 && l.positionkeys)
        return SceneLinearTrack(l.positionkeys, l.positionkeycount, t);
    return l.pos;
}
