// Scene model: short strings, key-track evaluation and the release of a
// scene's tables.
//
// Track evaluation is shared by every drawing pass, so it lives here and
// nowhere else. Both kinds of track clamp outside their keys; inside, the
// segment is the first i with frame(i) <= t < frame(i + 1). Keys whose frames
// do not increase never form a segment of their own: a time that falls in no
// segment takes the value of the last key at or before it.
#include "engine3d/scene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/mem.h"
#include "gl/gl.h"

// ---- Strings -------------------------------------------------------------------

std::string SceneString(const _3DV_STRING& s) {
    return std::string(s.text, s.length);
}

void SetSceneString(_3DV_STRING* s, const std::string& text) {
    std::memset(s, 0, sizeof *s);
    s->length = (uint8_t)(text.size() > 255 ? 255 : text.size());
    std::memcpy(s->text, text.data(), s->length);
}

// ---- Key tracks ----------------------------------------------------------------

namespace {

_3DV_VECTOR KeyValue(const _3DV_KEYVECTOR& k) {
    return {k.x, k.y, k.z};
}

// Segment i with frame(i) <= t < frame(i + 1); -1 before the first key or
// when no segment holds t, count - 1 at or after the last key. *fallback is
// the last key at or before t.
int FindSegment(const _3DV_KEYVECTOR* keys, int count, float t, int* fallback) {
    *fallback = 0;
    for (int i = 0; i + 1 < count; ++i) {
        if ((float)keys[i].frame <= t) *fallback = i;
        if ((float)keys[i].frame <= t && t < (float)keys[i + 1].frame) return i;
    }
    return -1;
}

// Where t lies between the frames of a and b (a before b), 0..1. The
// frames span the whole int32 range in a hostile file (-10 to 2147483647),
// so their distance is taken in 64 bits and the fraction in double.
float SegmentFraction(const _3DV_KEYVECTOR& a, const _3DV_KEYVECTOR& b, float t) {
    const double span = (double)((int64_t)b.frame - (int64_t)a.frame);
    const double s = ((double)t - (double)a.frame) / span;
    return (float)std::clamp(s, 0.0, 1.0);
}

} // namespace

_3DV_VECTOR SceneLinearTrack(const _3DV_KEYVECTOR* keys, int count, float t) {
    if (count <= 0 || !keys) return {0, 0, 0};
    if (t <= (float)keys[0].frame) return KeyValue(keys[0]);
    if (t >= (float)keys[count - 1].frame) return KeyValue(keys[count - 1]);
    int fallback = 0;
    int i = FindSegment(keys, count, t, &fallback);
    if (i < 0) return KeyValue(keys[fallback]);
    const _3DV_KEYVECTOR &a = keys[i], &b = keys[i + 1];
    const float s = SegmentFraction(a, b, t);
    return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
}

void SceneCameraEase(const _3DV_KEYVECTOR* keys, int count, _3DV_VECTOR* ease) {
    if (count <= 0 || !keys || !ease) return;
    if (count == 1) {
        ease[0] = {0, 0, 0};
        return;
    }
    for (int i = 0; i < count; ++i) {
        const _3DV_KEYVECTOR& lo = keys[i == 0 ? 0 : i - 1];
        const _3DV_KEYVECTOR& hi = keys[i == count - 1 ? count - 1 : i + 1];
        ease[i] = {(hi.x - lo.x) / 6.0f, (hi.y - lo.y) / 6.0f, (hi.z - lo.z) / 6.0f};
    }
}

_3DV_VECTOR SceneCameraTrack(const _3DV_KEYVECTOR* keys, const _3DV_VECTOR* ease, int count,
                             float t) {
    if (count <= 0 || !keys) return {0, 0, 0};
    if (t < (float)keys[0].frame) return KeyValue(keys[0]);
    if (t >= (float)keys[count - 1].frame) return KeyValue(keys[count - 1]);
    int fallback = 0;
    int i = FindSegment(keys, count, t, &fallback);
    if (i < 0 || !ease) return KeyValue(keys[i < 0 ? fallback : i]);
    const _3DV_KEYVECTOR &a = keys[i], &b = keys[i + 1];
    const float u = SegmentFraction(a, b, t), v = 1.0f - u;
    const float w0 = v * v * v, w1 = 3 * u * v * v, w2 = 3 * u * u * v, w3 = u * u * u;
    const _3DV_VECTOR &ea = ease[i], &eb = ease[i + 1];
    return {w0 * a.x + w1 * (a.x + ea.x) + w2 * (b.x - eb.x) + w3 * b.x,
            w0 * a.y + w1 * (a.y + ea.y) + w2 * (b.y - eb.y) + w3 * b.y,
            w0 * a.z + w1 * (a.z + ea.z) + w2 * (b.z - eb.z) + w3 * b.z};
}

// ---- Life ----------------------------------------------------------------------

void FreeSceneObjectTables(_3DV_OBJECT* o) {
    SYS_MemFree(&o->strip);
    SYS_MemFree(&o->faces);
    SYS_MemFree(&o->origfaces);
    SYS_MemFree(&o->vertices);
    SYS_MemFree(&o->colors);
    SYS_MemFree(&o->uvs);
    SYS_MemFree(&o->normals);
    SYS_MemFree(&o->facenormals);
    SYS_MemFree(&o->positionkeys);
    SYS_MemFree(&o->rotationkeys);
    SYS_MemFree(&o->scalekeys);
    SYS_MemFree(&o->neighbours);
    SYS_MemFree(&o->lightvisible);
    SYS_MemFree(&o->contour);
    SYS_MemFree(&o->facecentres);
}

namespace {

void DeleteBuffer(int32_t* name) {
    if (*name && glDeleteBuffersARB) {
        GLuint id = (GLuint)*name;
        glDeleteBuffersARB(1, &id);
    }
    *name = 0;
}

} // namespace

void FreeScene(_3DV_SCENE* scene) {
    if (!scene) return;
    for (int i = 0; scene->objects && i < scene->objectcount; ++i) {
        _3DV_OBJECT* o = &scene->objects[i];
        FreeSceneObjectTables(o);
        DeleteBuffer(&o->vertexbuffer);
        DeleteBuffer(&o->indexbuffer);
        DeleteBuffer(&o->normalbuffer);
        DeleteBuffer(&o->uvbuffer);
    }
    for (_3DV_LIGHT& l : scene->lights)
        SYS_MemFree(&l.positionkeys);
    SYS_MemFree(&scene->materials);
    SYS_MemFree(&scene->objects);
    SYS_MemFree(&scene->campositions);
    SYS_MemFree(&scene->camtargets);
    SYS_MemFree(&scene->campositionease);
    SYS_MemFree(&scene->camtargetease);
    SYS_MemFree(&scene->particles);
    SYS_MemFree(&scene->volumevertices);
    SYS_MemFree(&scene->volumeindices);
    DeleteBuffer(&scene->volumevertexbuffer);
    DeleteBuffer(&scene->volumeindexbuffer);
    std::memset(scene, 0, sizeof *scene);
}
