// Scene rendering with fixed-function OpenGL.
//
// Every draw of a scene runs the same steps: the camera (perspective from
// `camerafov` with the aspect of the current viewport, eye and look-at point
// from the camera tracks, Z up), the eight lights, then the pass loop:
// objects are drawn by ascending `passno` and, within a pass, in table
// order; nothing is sorted by depth, so the order of transparent surfaces is
// the scene author's. Before each object its material sets alpha test,
// blending, depth test and write, and depth function; codes outside the
// known ones leave the previous object's state in place. The variants
// (scaled, world-scaled, vertex-coloured, picking) differ only in a few of
// these steps and share one pass loop.
//
// An object draw binds the buffers LoadScene made and issues one indexed
// call, a second one for the sphere-mapped environment pass; nothing is
// allocated per frame. Pass numbers are visited in order of the numbers the
// objects actually carry, so a config file that sets a huge `passno` costs
// nothing. An object whose material index lies outside the material table
// (a config file can set one) is not drawn, and a draw fraction above 1
// draws the whole object, never more indices than it has.
//
// The design fixed the aspect at 4:3 and the pick row at 480 lines; both
// come from the current viewport here.
#include "engine3d/render.h"

#include <cmath>
#include <cstring>

#include "base/log.h"
#include "base/mem.h"
#include "gl/gl.h"

// Positional defaults: the only non-zero ones are a unit scale, a factor of 1, a fraction of -1
// and a true flag, the values ResetSceneRenderState restores by name.
SceneRenderState g_3dv = {
    {0, 0, 0}, {0, 0, 0}, false, {0, 0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f, -1.0f, true, 0, 0, 0, 0,
};

// Puts every field back to its default but carries the triangle and object counters over, so those
// totals keep growing across resets.
void ResetSceneRenderState() {
    // Saved first because value-initialising the struct on the next line zeroes them.
    const int32_t triangles = g_3dv.trianglesdrawn, objects = g_3dv.objectsdrawn;
    g_3dv = SceneRenderState{};
    g_3dv.scenescale = {1, 1, 1};
    g_3dv.worldscale = 1.0f;
    // Negative means whole objects: DrawObjectWith shortens the index count only for fractions
    // from 0 up to but not including 1.
    g_3dv.drawfraction = -1.0f;
    g_3dv.anisotropy = true;
    g_3dv.trianglesdrawn = triangles;
    g_3dv.objectsdrawn = objects;
}

namespace {

// Converts `camerafov` from radians to the degrees gluPerspective takes; a fov of 0.785 gives
// about 45 degrees.
constexpr float kPi = 3.14159265358979f;

// How one variant of the scene draw differs from RenderScene.
struct Variant {
    bool clip;           // user clip plane when enabled
    bool scaleModelview; // model-view scaled by scenescale
    // Uniform factor multiplied onto the projection after the perspective; 1 skips the call.
    float projectionScale;
    // When false, the depth function is left as earlier state set it; the pick variant forces
    // GL_LESS instead.
    bool perMaterialDepthFunc;
    // Lights are then placed before gluLookAt, so their positions go through whatever model-view
    // was current, not the camera's.
    bool lightsBeforeCamera;
    bool colored; // DrawObjectColored instead of DrawObject
    bool pick;    // names loaded per object, lights off
};

// Both camera tracks need keys and storage; otherwise this logs, and every variant and PickObject
// draw nothing.
bool HasCamera(const _3DV_SCENE* s) {
    if (s->campositioncount > 0 && s->camtargetcount > 0 && s->campositions && s->camtargets)
        return true;
    SYS_DbgLog("3DVANTOR: Scene not renderable without camera animation target and position "
               "track\n");
    return false;
}

// Also resets the texture matrix and evaluates the camera into g_3dv, so ModelView must run after
// it.
void Projection(const _3DV_SCENE* s, float t, float scale, bool pick) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The pick matrix must come before the perspective so it narrows it. `picky` counts rows from
    // the top, GL from the bottom: viewport 0,0,640,480 and picky 10 give row 469.
    if (pick)
        gluPickMatrix((GLdouble)g_3dv.pickx, (GLdouble)(vp[1] + vp[3] - 1 - g_3dv.picky), 1.0, 1.0,
                      vp);
    // A zero-height viewport falls back to 4:3 instead of dividing by zero.
    const double aspect = vp[3] > 0 ? (double)vp[2] / vp[3] : 4.0 / 3.0;
    gluPerspective(180.0 * s->camerafov / kPi, aspect, s->cameranear, s->camerafar);
    // Scaling eye coordinates by k leaves screen positions unchanged (x and w grow alike) but
    // shifts what lies between near and far; k = 2 halves the effective far distance.
    if (scale != 1.0f) glScalef(scale, scale, scale);
    EvaluateSceneCamera(s, t);
}

void ModelView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(g_3dv.eye.x, g_3dv.eye.y, g_3dv.eye.z, g_3dv.lookat.x, g_3dv.lookat.y, g_3dv.lookat.z,
              0.0, 0.0, 1.0);
}

// Touches all SCENE_LIGHTS slots, so a disabled light never stays on from an earlier scene. Cutoff
// 180 makes each a point light, and w = 1 makes it positional; GL transforms the position by the
// model-view current at this call.
void Lights(const _3DV_SCENE* s, float t) {
    for (int i = 0; i < SCENE_LIGHTS; ++i) {
        const _3DV_LIGHT& l = s->lights[i];
        const GLenum light = GL_LIGHT0 + i;
        if (!l.enabled) {
            glDisable(light);
            continue;
        }
        glEnable(light);
        const GLfloat ambient[4] = {l.ambient.r, l.ambient.g, l.ambient.b, 1};
        const GLfloat diffuse[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, 1};
        const GLfloat specular[4] = {l.specular.r, l.specular.g, l.specular.b, 1};
        glLightfv(light, GL_AMBIENT, ambient);
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, specular);
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        const _3DV_VECTOR p = l.positionkeycount >= 1
                                  ? SceneLinearTrack(l.positionkeys, l.positionkeycount, t)
                                  : l.pos;
        const GLfloat position[4] = {p.x, p.y, p.z, 1};
        glLightfv(light, GL_POSITION, position);
    }
}

// Codes: 0 off, 1 additive, 2 alpha, 3 inverted alpha, 4 by source colour. Any other code returns
// before touching state, keeping the previous object's blending.
void ApplyBlend(uint8_t code) {
    switch (code) {
    case 0:
        glDisable(GL_BLEND);
        return;
    case 1:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case 2:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 3:
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        break;
    case 4:
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        break;
    default:
        return;
    }
    glEnable(GL_BLEND);
}

// Codes: 0 test and mask on, 1 test on and mask off, 2 mask on and test off, 3 both off. Codes
// above 3 change nothing.
void ApplyDepthTest(uint8_t code) {
    if (code > 3) return;
    glDepthMask(code == 0 || code == 2 ? GL_TRUE : GL_FALSE);
    if (code <= 1)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

// Unlike the other two, this resets to GL_LESS first, so an unknown code falls back to GL_LESS
// rather than keeping old state.
void ApplyDepthFunc(uint8_t code) {
    static const GLenum funcs[] = {GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_GEQUAL};
    glDepthFunc(GL_LESS);
    if (code < 5) glDepthFunc(funcs[code]);
}

// Null for a missing table or an out-of-range index; both callers then skip the object.
const _3DV_MATERIAL* MaterialOf(const _3DV_SCENE* s, const _3DV_OBJECT& o) {
    if (!s->materials || o.material < 0 || o.material >= s->materialcount) return nullptr;
    return &s->materials[o.material];
}

// The smallest pass number above `after` that a visible object carries and
// that is within 0..maxpassno; -1 when there is none.
int32_t NextPass(const _3DV_SCENE* s, int64_t after) {
    // A 64-bit sentinel lets `after` start at -1. With passnos {3, 0, 3, 7} and maxpassno 5, calls
    // yield 0, then 3, then -1; 7 is never drawn.
    int64_t best = INT64_MAX;
    for (int i = 0; i < s->objectcount; ++i) {
        const _3DV_OBJECT& o = s->objects[i];
        if (o.visible && o.passno > after && o.passno >= 0 && o.passno <= s->maxpassno &&
            o.passno < best)
            best = o.passno;
    }
    return best == INT64_MAX ? -1 : (int32_t)best;
}

void PassLoop(_3DV_SCENE* s, float t, const Variant& v) {
    if (!s->objects) return;
    // Each pass costs one scan for NextPass plus one for drawing, so the cost is distinct pass
    // numbers times objects.
    for (int32_t p = NextPass(s, -1); p >= 0; p = NextPass(s, p)) {
        for (int i = 0; i < s->objectcount; ++i) {
            const _3DV_OBJECT& o = s->objects[i];
            const _3DV_MATERIAL* m = MaterialOf(s, o);
            // Visibility is checked again here because NextPass only chooses pass numbers.
            if (!o.visible || o.passno != p || !m) continue;
            if (m->alphatest != 0) {
                glEnable(GL_ALPHA_TEST);
                // Fragments pass only when their alpha exceeds the material's threshold.
                glAlphaFunc(GL_GREATER, m->alphatest);
            } else {
                glDisable(GL_ALPHA_TEST);
            }
            ApplyBlend(m->blend);
            ApplyDepthTest(m->depthtest);
            if (v.pick)
                glDepthFunc(GL_LESS);
            else if (v.perMaterialDepthFunc)
                ApplyDepthFunc(m->depthfunc);
            // Names are index + 1 so 0 can mean no hit; PickObject returns this value unchanged.
            if (v.pick) glLoadName((GLuint)(i + 1));
            if (v.colored)
                DrawObjectColored(s, i, t);
            else
                DrawObject(s, i, t);
        }
    }
}

void RenderVariant(_3DV_SCENE* s, float t, const Variant& v) {
    if (!HasCamera(s)) return;
    Projection(s, t, v.projectionScale, v.pick);
    if (v.lightsBeforeCamera) Lights(s, t);
    ModelView();
    // Applied after gluLookAt, so the world is scaled about its origin, not about the camera.
    if (v.scaleModelview) glScalef(g_3dv.scenescale.x, g_3dv.scenescale.y, g_3dv.scenescale.z);
    if (v.clip && g_3dv.clipenabled) {
        glEnable(GL_CLIP_PLANE0);
        // GL stores the plane through the inverse of the current model-view, so it is given in the
        // space after the camera and any scene scale.
        glClipPlane(GL_CLIP_PLANE0, g_3dv.clipplane);
    }
    if (v.pick) {
        for (int i = 0; i < SCENE_LIGHTS; ++i)
            glDisable(GL_LIGHT0 + i);
    } else if (!v.lightsBeforeCamera) {
        Lights(s, t);
    }
    // A neutral start for the loop: blending off, depth writes on, lighting off and white; each
    // material then overrides what it sets.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (!v.pick) {
        glDisable(GL_LIGHTING);
        glColor3f(1, 1, 1);
    }
    PassLoop(s, t, v);
    // Clears the last material's alpha test, depth mask and the clip plane so drawing after the
    // scene is not affected.
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CLIP_PLANE0);
}

// Model-view of an object: track translation, rotation about the pivot,
// and (unless `plain`) the scene offset and scale.
void ObjectMatrix(const _3DV_OBJECT& o, float t, bool plain) {
    // This push is balanced by the pop at the end of DrawObjectWith. Vertices are scaled, offset,
    // rotated about the pivot (Z, then Y, then X, in degrees) and finally moved by the track.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (o.positionkeycount != 0) {
        const _3DV_VECTOR p = SceneLinearTrack(o.positionkeys, o.positionkeycount, t);
        glTranslatef(p.x, p.y, p.z);
    }
    glTranslatef(o.pivot.x, o.pivot.y, o.pivot.z);
    glRotatef(o.rotation.x, 1, 0, 0);
    glRotatef(o.rotation.y, 0, 1, 0);
    glRotatef(o.rotation.z, 0, 0, 1);
    glTranslatef(-o.pivot.x, -o.pivot.y, -o.pivot.z);
    if (!plain) {
        glTranslatef(g_3dv.sceneoffset.x, g_3dv.sceneoffset.y, g_3dv.sceneoffset.z);
        glScalef(g_3dv.scenescale.x, g_3dv.scenescale.y, g_3dv.scenescale.z);
    }
}

// 0 always draws, 1 draws only within `drawdistance` of the eye, any other value never draws. The
// distance is to the pivot, ignoring the track: eye (3,4,0) and pivot at the origin give 5, hidden
// when drawdistance is 4.
bool WithinDrawDistance(const _3DV_SCENE* s, const _3DV_OBJECT& o) {
    if (o.distancecull == 0) return true;
    if (o.distancecull != 1) return false;
    const float dx = g_3dv.eye.x - o.pivot.x, dy = g_3dv.eye.y - o.pivot.y,
                dz = g_3dv.eye.z - o.pivot.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= s->drawdistance;
}

void Fog(const _3DV_OBJECT& o) {
    if (!o.fogenabled) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    static const GLint modes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
    // Mode codes 0..2 map to linear, exp and exp2. Larger codes keep the previous mode but still
    // set the other fog parameters.
    if (o.fogmode < 3) glFogi(GL_FOG_MODE, modes[o.fogmode]);
    glFogf(GL_FOG_DENSITY, o.fog.density);
    glFogf(GL_FOG_START, o.fog.start);
    glFogf(GL_FOG_END, o.fog.end);
    const GLfloat colour[4] = {o.fogcolor.r, o.fogcolor.g, o.fogcolor.b, o.fogcolor.a};
    glFogfv(GL_FOG_COLOR, colour);
}

// Anisotropy is raised to the driver maximum on every bind. Wrap code 1 clamps, any other repeats;
// these are texture-object parameters, so they stay with the texture.
void BaseTexture(const _3DV_MATERIAL& m, bool anisotropy) {
    if (!m.textured) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (GLuint)m.texture);
    if (anisotropy && g_3dv.anisotropy && GL_Caps.anisotropic) {
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, most);
    }
    const GLint wrap = m.texturewrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// The coloured path forces alpha 1 and, with `scalelight`, multiplies diffuse and specular (not
// ambient) by `lightscale`: 0.8 diffuse at scale 0.5 becomes 0.4.
void MaterialColours(const _3DV_SCENE* s, const _3DV_OBJECT& o, const _3DV_MATERIAL& m,
                     bool colored) {
    const float alpha = colored ? 1.0f : m.constantalpha;
    const float k = colored && o.scalelight ? s->lightscale : 1.0f;
    const GLfloat ambient[4] = {m.ambient.r, m.ambient.g, m.ambient.b, alpha};
    const GLfloat diffuse[4] = {m.diffuse.r * k, m.diffuse.g * k, m.diffuse.b * k, alpha};
    const GLfloat specular[4] = {m.specular.r * k, m.specular.g * k, m.specular.b * k, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glShadeModel(GL_SMOOTH);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, (GLfloat)m.shine);
}

// Reads tightly packed buffer objects from offset 0: 12 bytes per position or normal, 8 per UV
// pair. Normals are used only when the object has them.
void GeometryArrays(const _3DV_OBJECT& o, bool uvs) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)o.vertexbuffer);
    glVertexPointer(3, GL_FLOAT, 12, nullptr);
    if (o.hasnormals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)o.normalbuffer);
        glNormalPointer(GL_FLOAT, 12, nullptr);
    }
    if (uvs) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)o.uvbuffer);
        glTexCoordPointer(2, GL_FLOAT, 8, nullptr);
    }
}

void DrawIndices(const _3DV_OBJECT& o, int32_t faces) {
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLuint)o.indexbuffer);
    // Three 32-bit indices per face; zero faces binds the buffer but issues no draw.
    if (faces > 0) glDrawElements(GL_TRIANGLES, faces * 3, GL_UNSIGNED_INT, nullptr);
}

// Also disables the colour array enabled by the coloured path. Unbinding both buffers makes later
// client-memory pointers read ordinary memory again.
void ArraysOff() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

// A second draw of the same geometry with sphere-map texgen instead of UVs. GL_EQUAL lets it land
// only where the depth buffer holds this surface's depth. Generated coordinates still pass through
// the tiling and scroll texture matrix set by the base pass.
void EnvironmentPass(const _3DV_OBJECT& o, const _3DV_MATERIAL& m) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (GLuint)m.envtexture);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glDepthFunc(GL_EQUAL);
    glEnable(GL_BLEND);
    if (m.envblend)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(m.envcolor.r, m.envcolor.g, m.envcolor.b, m.envalpha);
    GeometryArrays(o, false);
    DrawIndices(o, o.facecount);
    ArraysOff();
    // Restores GL_LEQUAL, not the material's own function.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_BLEND);
}

// DrawObject and DrawObjectColored: the same steps, a few of them different.
void DrawObjectWith(_3DV_SCENE* s, int i, float t, bool colored) {
    if (!s->objects || i < 0 || i >= s->objectcount) return;
    const _3DV_OBJECT& o = s->objects[i];
    const _3DV_MATERIAL* mp = MaterialOf(s, o);
    if (!mp) return;
    const _3DV_MATERIAL& m = *mp;
    if (!colored) Fog(o);
    // Pushed even for objects outside draw distance; the pop at the end balances it either way.
    ObjectMatrix(o, t, colored);
    if (WithinDrawDistance(s, o)) {
        if (o.backfacecull) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        if (m.receivelight)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        BaseTexture(m, !colored);
        MaterialColours(s, o, m, colored);
        // Coordinates are shifted by t times the scroll, then tiled: utile 2, scroll 0.01 and t 50
        // shift u by 0.5, which is one whole tile after the scale.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScalef(m.utile, m.vtile, 1);
        if (!colored)
            glTranslatef(t * o.texturescroll.x, t * o.texturescroll.y, t * o.texturescroll.z);

        // UVs are fed only when the object has them and the material is textured.
        GeometryArrays(o, o.hasuv && m.textured);
        int32_t faces = o.facecount;
        if (colored) {
            // With `scalelight` the diffuse colour is the flat vertex colour. Otherwise ambient is
            // used, overridden per vertex by client-memory colours when present, which is why the
            // array buffer is unbound first.
            if (o.scalelight) {
                glColor4f(m.diffuse.r, m.diffuse.g, m.diffuse.b, m.constantalpha);
            } else {
                glColor4f(m.ambient.r, m.ambient.g, m.ambient.b, m.constantalpha);
                if (o.hascolors && o.colors) {
                    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
                    glEnableClientState(GL_COLOR_ARRAY);
                    glColorPointer(3, GL_FLOAT, 12, o.colors);
                }
            }
        } else {
            glColor4f(m.ambient.r, m.ambient.g, m.ambient.b, m.constantalpha);
            // With 1000 faces and 0.25, the first 250 faces in index order are drawn.
            if (g_3dv.drawfraction >= 0 && g_3dv.drawfraction < 1)
                faces = (int32_t)((float)o.facecount * g_3dv.drawfraction);
        }
        DrawIndices(o, faces);
        ArraysOff();
        // Counts the full face count even when the fraction cuts it; the environment pass adds
        // nothing.
        g_3dv.trianglesdrawn += o.facecount;
        g_3dv.objectsdrawn += 1;
        if (m.envmap && !colored) EnvironmentPass(o, m);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Fog is switched off after every object so it cannot leak into the next one or into later
    // drawing.
    glDisable(GL_FOG);
}

} // namespace

// Writes the eased camera tracks into the shared state that ModelView, WithinDrawDistance and the
// sprite axes read.
void EvaluateSceneCamera(const _3DV_SCENE* s, float t) {
    g_3dv.eye = SceneCameraTrack(s->campositions, s->campositionease, s->campositioncount, t);
    g_3dv.lookat = SceneCameraTrack(s->camtargets, s->camtargetease, s->camtargetcount, t);
}

// Clip plane and per-material depth functions, with no extra scaling.
void RenderScene(_3DV_SCENE* s, float t) {
    RenderVariant(s, t, {true, false, 1.0f, true, false, false, false});
}

void RenderSceneScaled(_3DV_SCENE* s, float t) {
    RenderVariant(s, t, {true, true, 1.0f, true, false, false, false});
}

// Scales the projection by `worldscale` and drops the clip plane and per-material depth functions.
void RenderSceneWorldScale(_3DV_SCENE* s, float t) {
    RenderVariant(s, t, {false, false, g_3dv.worldscale, false, false, false, false});
}

// Lights before the camera, coloured draws, no scene offset or scale.
void RenderSceneColored(_3DV_SCENE* s, float t) {
    RenderVariant(s, t, {false, false, g_3dv.worldscale, true, true, true, false});
}

// Draws in GL selection mode and returns index + 1 of the hit with the smallest zmin, or 0. GL
// reports a full buffer as a negative count, which also gives 0.
int PickObject(_3DV_SCENE* s, float t) {
    if (!HasCamera(s)) return 0;
    static GLuint hits[512];
    glSelectBuffer(512, hits);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    RenderVariant(s, t, {false, false, g_3dv.worldscale, false, false, false, true});
    const GLint count = glRenderMode(GL_RENDER);
    // Records are (names, zmin, zmax, name...); a record that would run past
    // the buffer (an overflow) ends the list.
    int result = 0;
    GLuint best = 0;
    size_t at = 0;
    for (GLint h = 0; count > 0 && h < count; ++h) {
        if (at + 3 > 512) break;
        const GLuint names = hits[at], zmin = hits[at + 1];
        if (at + 3 + names > 512) break;
        // A strictly nearer zmin replaces the choice, so ties keep the earlier hit. Records (1,
        // 900, …, 3) and (1, 400, …, 6) give 6, which is object index 5.
        if (names > 0 && (result == 0 || zmin < best)) {
            best = zmin;
            result = (int)hits[at + 3 + names - 1];
        }
        at += 3 + names;
    }
    return result;
}

void DrawObject(_3DV_SCENE* s, int i, float t) {
    DrawObjectWith(s, i, t, false);
}

void DrawObjectColored(_3DV_SCENE* s, int i, float t) {
    DrawObjectWith(s, i, t, true);
}

// Draws each triangle edge as a line, so shared edges are drawn twice. Only the track translation
// applies, with no pivot rotation or scene scale. The line width and GL_LESS stay set afterwards.
void DrawObjectWire(_3DV_SCENE* s, int i, float t, float grey) {
    if (!s->objects || i < 0 || i >= s->objectcount) return;
    const _3DV_OBJECT& o = s->objects[i];
    glLineWidth(2.0f);
    glDepthFunc(GL_LESS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (o.positionkeycount != 0) {
        const _3DV_VECTOR p = SceneLinearTrack(o.positionkeys, o.positionkeycount, t);
        glTranslatef(p.x, p.y, p.z);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(grey, grey, grey, 1);
    glBegin(GL_LINES);
    for (int f = 0; o.faces && o.vertices && f < o.facecount; ++f) {
        const int32_t v[3] = {o.faces[f].a, o.faces[f].b, o.faces[f].c};
        for (int e = 0; e < 3; ++e) {
            const _3DV_VECTOR &a = o.vertices[v[e]], &b = o.vertices[v[(e + 1) % 3]];
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
        }
    }
    glEnd();
    glPopMatrix();
}

// Clears colour to transparent black, together with the depth and stencil buffers.
void ClearScreen() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClear(GL_STENCIL_BUFFER_BIT);
}

// Acts on every object with that name; a null name or a missing table changes nothing.
void ShowObject(_3DV_SCENE* s, const char* name) {
    for (int i = 0; s->objects && name && i < s->objectcount; ++i)
        if (SceneString(s->objects[i].name) == name) s->objects[i].visible = 1;
}

void HideObject(_3DV_SCENE* s, const char* name) {
    for (int i = 0; s->objects && name && i < s->objectcount; ++i)
        if (SceneString(s->objects[i].name) == name) s->objects[i].visible = 0;
}

// The last match wins because `found` is overwritten on each hit.
int FindObject(const _3DV_SCENE* s, const char* name) {
    int found = SCENE_NO_OBJECT;
    for (int i = 0; s->objects && name && i < s->objectcount; ++i)
        if (SceneString(s->objects[i].name) == name) found = i;
    return found;
}

// Read by ObjectMatrix only in the non-coloured draw, so RenderSceneColored ignores it.
void SetSceneOffset(float x, float y, float z) {
    g_3dv.sceneoffset = {x, y, z};
}
