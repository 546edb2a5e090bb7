// The flare measuring pass, the player's measure in the depth buffer, the
// black occluder draw and the flare sprites.
//
// Measuring sets up the scene's camera itself (perspective from the
// viewport, then `scenescale`) so it can run before any scene draw of the
// frame. The read-back is one 3 x 3 glReadPixels per flare; a flare whose
// raster position is invalid (behind the camera or clipped away) is not
// read and measures black, so nothing from outside the window is ever read.
// The depth measure reads the same 3 x 3 pixels of the depth buffer, cut to
// the viewport, and draws nothing.
#include "engine3d/flare.h"

#include <algorithm>
#include <cmath>

#include "base/sys.h"
#include "engine3d/particles.h"
#include "engine3d/render.h"
#include "gl/gl.h"

// Size in pixels of the point each flare is drawn as in MeasureFlares before its pixels are read
// back.
int32_t flarepointsize = 5;

namespace {

// Null when the scene has no materials or the object's index lies outside them.
const _3DV_MATERIAL* Material(const _3DV_SCENE* s, const _3DV_OBJECT& o) {
    if (!s->materials || o.material < 0 || o.material >= s->materialcount) return nullptr;
    return &s->materials[o.material];
}

// 0 means no flare; an object without a material never counts as one, so the code below
// dereferences Material for any object whose size is above 0.
float FlareSize(const _3DV_SCENE* s, const _3DV_OBJECT& o) {
    const _3DV_MATERIAL* m = Material(s, o);
    return m ? m->flaresize : 0.0f;
}

bool CameraSetUp(const _3DV_SCENE* s, float t) {
    if (s->campositioncount <= 0 || s->camtargetcount <= 0 || !s->campositions || !s->camtargets) {
        SYS_DbgLog("3DVANTOR: Scene not renderable without camera animation target and "
                   "position track\n");
        return false;
    }
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero-height viewport falls back to 4:3.
    const double aspect = vp[3] > 0 ? (double)vp[2] / vp[3] : 4.0 / 3.0;
    // camerafov is in radians and gluPerspective takes degrees, so 0.785 becomes about 45.
    gluPerspective(180.0 * s->camerafov / 3.14159265358979, aspect, s->cameranear, s->camerafar);
    // scenescale goes on the projection matrix, after the perspective.
    glScalef(g_3dv.scenescale.x, g_3dv.scenescale.y, g_3dv.scenescale.z);
    EvaluateSceneCamera(s, t);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Uses the eye and look-at point that EvaluateSceneCamera left for time t, with z as up.
    gluLookAt(g_3dv.eye.x, g_3dv.eye.y, g_3dv.eye.z, g_3dv.lookat.x, g_3dv.lookat.y, g_3dv.lookat.z,
              0.0, 0.0, 1.0);
    return true;
}

_3DV_RGB ReadBrightest(_3DV_VECTOR q) {
    glRasterPos3f(q.x, q.y, q.z);
    GLint valid = 0;
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    // An invalid raster position measures black and nothing is read.
    if (!valid) return {0, 0, 0};
    GLfloat w[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, w);
    const int x = (int)std::lround(w[0]), y = (int)std::lround(w[1]);
    GLfloat px[27] = {};
    // A row of 3 RGB floats is 36 bytes, a multiple of the 4-byte alignment, so the nine pixels
    // fill exactly the 27 floats with no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x - 1, y - 1, 3, 3, GL_RGB, GL_FLOAT, px);
    _3DV_RGB c = {0, 0, 0};
    // Each channel takes its largest value among the nine pixels on its own, so r, g and b may
    // come from different pixels.
    for (int i = 0; i < 9; ++i) {
        c.r = std::max(c.r, px[3 * i]);
        c.g = std::max(c.g, px[3 * i + 1]);
        c.b = std::max(c.b, px[3 * i + 2]);
    }
    return c;
}

} // namespace

// Draws one object in opaque black, unlit and untextured, moved only by its position track.
void DrawObjectFlat(_3DV_SCENE* s, int i, float t) {
    if (!s->objects || i < 0 || i >= s->objectcount) return;
    const _3DV_OBJECT& o = s->objects[i];
    if (!o.vertices) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (o.positionkeycount > 0 && o.positionkeys) {
        const _3DV_VECTOR p = SceneLinearTrack(o.positionkeys, o.positionkeycount, t);
        glTranslatef(p.x, p.y, p.z);
    }
    if (o.backfacecull) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // With no buffer objects bound, the vertex and index pointers below are client memory.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, o.vertices);
    glColor4f(0, 0, 0, 1);
    // rendermode 1 draws the 16-bit strip indices; any other mode draws the 32-bit triangle list,
    // three indices per face.
    if (o.rendermode == 1) {
        if (o.strip && o.stripcount > 0)
            glDrawElements(GL_TRIANGLE_STRIP, o.stripcount, GL_UNSIGNED_SHORT, o.strip);
    } else if (o.faces && o.facecount > 0) {
        glDrawElements(GL_TRIANGLES, 3 * o.facecount, GL_UNSIGNED_INT, o.faces);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

void MeasureFlares(_3DV_SCENE* s, float t) {
    if (!CameraSetUp(s, t)) return;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    for (int i = 0; s->objects && i < s->objectcount; ++i) {
        _3DV_OBJECT& o = s->objects[i];
        if (FlareSize(s, o) <= 0) continue;
        // Every flare object is set not visible here.
        o.visible = 0;
        const _3DV_VECTOR q = SceneObjectPlace(o, t);
        const _3DV_RGB a = Material(s, o)->ambient;
        // Each flare is drawn as a point in its material's ambient colour, with the depth test
        // that CameraSetUp turned on.
        glEnable(GL_POINT_SMOOTH);
        glPointSize((float)flarepointsize);
        glColor3f(a.r, a.g, a.b);
        glBegin(GL_POINTS);
        glVertex3f(q.x, q.y, q.z);
        glEnd();
    }
    // Visible non-flare objects with a material are then drawn black; where one is nearer than a
    // flare it covers the point, so the read-back finds black there.
    for (int i = 0; s->objects && i < s->objectcount; ++i)
        if (s->objects[i].visible && Material(s, s->objects[i]) && FlareSize(s, s->objects[i]) == 0)
            DrawObjectFlat(s, i, t);
    // Read back only after all drawing, each flare's brightest colour becomes its flarecolor.
    for (int i = 0; s->objects && i < s->objectcount; ++i) {
        _3DV_OBJECT& o = s->objects[i];
        if (FlareSize(s, o) > 0) o.flarecolor = ReadBrightest(SceneObjectPlace(o, t));
    }
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
}

void HideFlares(_3DV_SCENE* s) {
    for (int i = 0; s->objects && i < s->objectcount; ++i)
        if (FlareSize(s, s->objects[i]) > 0) s->objects[i].visible = 0;
}

void FlareCamera(_3DV_SCENE* s, float t) {
    // Sets the camera only when both tracks exist, so a scene without them gets no log message
    // here.
    if (s->campositioncount > 0 && s->camtargetcount > 0 && s->campositions && s->camtargets)
        CameraSetUp(s, t);
}

void MeasureFlaresInDepth(_3DV_SCENE* s, float t) {
    bool any = false;
    // Returns early when there are no flares or no camera; a true any also means objects is not
    // null in the loop below.
    for (int i = 0; s->objects && i < s->objectcount; ++i)
        any = any || FlareSize(s, s->objects[i]) > 0;
    // A scene without a camera was not drawn; its draw already said so.
    if (!any || s->campositioncount <= 0 || s->camtargetcount <= 0 || !s->campositions ||
        !s->camtargets)
        return;
    // Both matrices are pushed so that the caller's projection and modelview come back after
    // CameraSetUp replaces them.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    CameraSetUp(s, t);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int i = 0; i < s->objectcount; ++i) {
        _3DV_OBJECT& o = s->objects[i];
        if (FlareSize(s, o) <= 0) continue;
        // Stays black unless a depth sample shows the flare is not behind what was drawn.
        o.flarecolor = {0, 0, 0};
        const _3DV_VECTOR q = SceneObjectPlace(o, t);
        glRasterPos3f(q.x, q.y, q.z);
        GLint valid = 0;
        glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        if (!valid) continue;
        GLfloat w[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, w);
        // The 3 x 3 pixels around the flare, cut to the viewport.
        const int x = (int)std::lround(w[0]), y = (int)std::lround(w[1]);
        // At x = 0 with the viewport starting at 0, x0 is 0 and x1 is 1, so two columns are read.
        const int x0 = std::max(x - 1, vp[0]), x1 = std::min(x + 1, vp[0] + vp[2] - 1);
        const int y0 = std::max(y - 1, vp[1]), y1 = std::min(y + 1, vp[1] + vp[3] - 1);
        if (x0 > x1 || y0 > y1) continue;
        GLfloat depth[9] = {};
        glReadPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
        bool seen = false;
        for (int k = 0; k < (x1 - x0 + 1) * (y1 - y0 + 1); ++k)
            seen = seen || w[2] <= depth[k];
        if (seen) o.flarecolor = Material(s, o)->ambient;
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void DrawFlares(_3DV_SCENE* s, float t) {
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    _3DV_VECTOR r, u;
    // Sprites are drawn only when SceneSpriteAxes gives the axes; the depth mask is restored
    // either way.
    if (SceneSpriteAxes(&r, &u)) {
        for (int i = 0; s->objects && i < s->objectcount; ++i) {
            const _3DV_OBJECT& o = s->objects[i];
            const float size = FlareSize(s, o);
            if (size <= 0) continue;
            glBindTexture(GL_TEXTURE_2D, (GLuint)Material(s, o)->texture);
            glDisable(GL_CULL_FACE);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            glEnable(GL_BLEND);
            // Additive blending with the measured colour, so a flare that measured black adds
            // nothing; with the depth test off, sprites are drawn over the whole scene.
            glBlendFunc(GL_ONE, GL_ONE);
            glColor3f(o.flarecolor.r, o.flarecolor.g, o.flarecolor.b);
            SceneDrawSprite(SceneObjectPlace(o, t), size, r, u);
        }
    }
    glDepthMask(GL_TRUE);
}
