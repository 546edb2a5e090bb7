// The particle pool and its one-step simulation.
//
// The pool is a plain table of slots; emission takes the first free slot
// and, when the pool is full, overwrites the last slot, so a pool that is
// too small keeps its older particles and loses only the newest. Particles keep the index of their
// emitter and read its texture, size and initial power when drawn; a particle whose owner lies
// outside the object table (a scene replaced under a live pool) is released unseen. Drawing is
// immediate mode, one strip per particle.
#include "engine3d/particles.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/mem.h"
#include "base/sys.h"
#include "engine3d/render.h"
#include "gl/gl.h"

int32_t particlesdrawn = 0;

void CreateParticles(_3DV_SCENE* scene, int count) {
    if (count < 0) count = 0;
    const std::string label = SceneString(scene->name) + " particle info ";
    scene->particles =
        count > 0 ? (_3DV_PARTICLE*)SYS_MemGet(sizeof(_3DV_PARTICLE) * count, label.c_str())
                  : nullptr;
    if (count > 0 && !scene->particles) {
        SYS_DbgLog("3DVANTOR: out of memory for the particle pool\n");
        std::exit(1);
    }
    scene->particlecount = count;
    for (int i = 0; i < count; ++i)
        scene->particles[i].free = 1;
}

void FreeParticles(_3DV_SCENE* scene) {
    SYS_MemFree(&scene->particles);
    scene->particlecount = 0;
}

_3DV_VECTOR SceneObjectPlace(const _3DV_OBJECT& o, float t) {
    _3DV_VECTOR e = o.pivot;
    if (o.positionkeycount > 0 && o.positionkeys) {
        const _3DV_VECTOR p = SceneLinearTrack(o.positionkeys, o.positionkeycount, t);
        e = {e.x + p.x, e.y + p.y, e.z + p.z};
    }
    return e;
}

bool SceneSpriteAxes(_3DV_VECTOR* r, _3DV_VECTOR* u) {
    const _3DV_VECTOR d = {g_3dv.eye.x - g_3dv.lookat.x, g_3dv.eye.y - g_3dv.lookat.y,
                           g_3dv.eye.z - g_3dv.lookat.z};
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    const _3DV_VECTOR up = {-d.y * d.x, d.x * d.x + d.z * d.z, -d.y * d.z};
    const float k = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    if (h == 0 || k == 0 || !std::isfinite(h) || !std::isfinite(k)) return false;
    *r = {-d.z / h, 0, d.x / h};
    *u = {up.x / k, up.y / k, up.z / k};
    return true;
}

void SceneDrawSprite(_3DV_VECTOR c, float s, _3DV_VECTOR r, _3DV_VECTOR u) {
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex3f(c.x - s * r.x, c.y - s * r.y, c.z - s * r.z);
    glTexCoord2f(1, 0);
    glVertex3f(c.x - s * u.x, c.y - s * u.y, c.z - s * u.z);
    glTexCoord2f(0, 1);
    glVertex3f(c.x + s * u.x, c.y + s * u.y, c.z + s * u.z);
    glTexCoord2f(1, 1);
    glVertex3f(c.x + s * r.x, c.y + s * r.y, c.z + s * r.z);
    glEnd();
}

void ParticleLook(const _3DV_PARTICLE& p, float size, float power, _3DV_RGB* color, float* half) {
    const float f = power != 0 ? p.power / power : 0.0f;
    *color = p.color;
    *half = size;
    if (p.colorattrib & PARTICLE_FADE_OUT) *color = {p.color.r * f, p.color.g * f, p.color.b * f};
    if (p.colorattrib & PARTICLE_SHRINK) *half = size * f;
    if (p.colorattrib & PARTICLE_FADE_IN)
        *color = {p.color.r * (1 - f), p.color.g * (1 - f), p.color.b * (1 - f)};
    if (p.colorattrib & PARTICLE_GROW) *half = size * (1 - f);
}

namespace {

// One velocity component: base plus (R - N5) / 10000 with R uniform in
// 0..N10-1, where N5 and N10 are 5000 and 10000 times the spread rounded
// half to even.
float SpreadComponent(float base, float spread) {
    const double n10 = std::nearbyint(10000.0 * (double)spread);
    const double n5 = std::nearbyint(5000.0 * (double)spread);
    if (!(n10 >= 1) || n10 > 2147483647.0) return base + (float)(-n5 / 10000.0);
    const double r = std::floor((double)std::rand() / ((double)RAND_MAX + 1.0) * n10);
    return base + (float)((r - n5) / 10000.0);
}

// Gives particle p to emitter i at place e.
void Fill(_3DV_PARTICLE& p, const _3DV_PARTICLEDATA& d, int i, _3DV_VECTOR e) {
    p.free = 0;
    p.colorattrib = d.colorattrib;
    p.power = d.power;
    p.deltapower = d.deltapower;
    p.owner = i;
    p.position = e;
    p.color = d.color;
    p.velocity = {SpreadComponent(d.deltavector.x, d.deltavectorspread.x),
                  SpreadComponent(d.deltavector.y, d.deltavectorspread.y),
                  SpreadComponent(d.deltavector.z, d.deltavectorspread.z)};
}

// Every emitter in object order releases its particles, each into the first
// free slot or, with the pool full, into the last slot. Emission frees no
// slot, so the first free slot only moves up during a step and one cursor
// finds them all; once the pool is full, the rest of an emitter's particles
// would overwrite the last slot one after the other, and only the last of
// them would stay, so it alone is made. A step costs the pool's size plus
// the objects, whatever `newparticle` says.
void Emit(_3DV_SCENE* s, float t) {
    int cursor = 0;
    for (int i = 0; i < s->objectcount; ++i) {
        const _3DV_OBJECT& o = s->objects[i];
        if (!o.particle.particleenabled || o.particle.newparticle <= 0) continue;
        const _3DV_VECTOR e = SceneObjectPlace(o, t);
        for (int32_t n = 0; n < o.particle.newparticle; ++n) {
            while (cursor < s->particlecount && !s->particles[cursor].free)
                ++cursor;
            if (cursor == s->particlecount) {
                Fill(s->particles[s->particlecount - 1], o.particle, i, e);
                break;
            }
            Fill(s->particles[cursor], o.particle, i, e);
        }
    }
}

void DrawAndMove(_3DV_SCENE* s, _3DV_VECTOR r, _3DV_VECTOR u) {
    for (int i = 0; i < s->particlecount; ++i) {
        _3DV_PARTICLE& p = s->particles[i];
        if (p.free) continue;
        if (p.owner < 0 || p.owner >= s->objectcount) {
            p.free = 1;
            continue;
        }
        const _3DV_PARTICLEDATA& d = s->objects[p.owner].particle;
        glBindTexture(GL_TEXTURE_2D, (GLuint)d.texture);
        _3DV_RGB c;
        float half;
        ParticleLook(p, d.size, d.power, &c, &half);
        glColor3f(c.r, c.g, c.b);
        SceneDrawSprite(p.position, half, r, u);
        ++particlesdrawn;
        p.power -= p.deltapower;
        p.position = {p.position.x + p.velocity.x, p.position.y + p.velocity.y,
                      p.position.z + p.velocity.z};
        if (p.power <= 0) p.free = 1;
    }
}

} // namespace

void RenderParticles(_3DV_SCENE* scene, float t) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    _3DV_VECTOR r, u;
    if (scene->particles && scene->particlecount > 0 && scene->objects && SceneSpriteAxes(&r, &u)) {
        Emit(scene, t);
        DrawAndMove(scene, r, u);
    }
    glDepthMask(GL_TRUE);
}
