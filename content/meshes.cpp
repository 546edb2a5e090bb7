// Mesh files: every mesh the loading order names, built from parametric parts.
//
// A mesh named N is three headerless little-endian files: N.face (three u32
// vertex indices per triangle), N.vertex (three floats per vertex) and
// N.vertexnormal (one unit normal per vertex). Parts are generated as grids
// over a parameter domain (tubes, spheres, tori, rounded boxes, helices) or as
// flat-shaded polygons; smooth normals come from the surface's partial
// derivatives, so seams and poles get the right normal, and every normal is
// normalised with a fallback for degenerate points so the files always hold
// unit normals.
//
// The walker's seven parts are laid out in the rig's coordinates (z up, mesh
// units), the thigh from the hip to the knee, the shin from the knee to the
// ankle, and then stored around the joint each hangs from: the rig moves to
// the joint, turns there and draws the part, so a thigh's vertices are
// relative to the hip, a shin's to the knee and a foot's to the ankle. The
// body is modelled around its own origin, which the rig moves to (0.18, 0.06,
// 13.08).
#include "content/content.h"

#include <cmath>
#include <functional>

namespace content {

namespace {

constexpr float kPi = 3.14159265358979f;

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float len(V3 a) {
    return std::sqrt(dot(a, a));
}
V3 unit(V3 a, V3 fallback = {0, 0, 1}) {
    float l = len(a);
    return l > 1e-12f ? a * (1.0f / l) : fallback;
}

struct Mesh {
    std::vector<V3> v, n;
    std::vector<uint32_t> f;

    uint32_t add(V3 p, V3 nn) {
        v.push_back(p);
        n.push_back(unit(nn));
        return (uint32_t)v.size() - 1;
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        f.push_back(a);
        f.push_back(b);
        f.push_back(c);
    }
    // Smooth surface over u, v in [0, 1]: nu x nv quads. The normal at a
    // point is the cross product of the two partial derivatives (taken one
    // step inside the domain where the surface pinches to a point); `flip`
    // turns it around for surfaces parametrised the other way.
    void surface(const std::function<V3(float, float)>& F, int nu, int nv, bool flip = false) {
        uint32_t base = (uint32_t)v.size();
        const float e = 1e-3f;
        for (int j = 0; j <= nv; j++)
            for (int i = 0; i <= nu; i++) {
                float u = (float)i / nu, w = (float)j / nv;
                V3 p = F(u, w);
                float u0 = std::max(0.0f, u - e), u1 = std::min(1.0f, u + e);
                float w0 = std::max(0.0f, w - e), w1 = std::min(1.0f, w + e);
                V3 du = F(u1, w) - F(u0, w), dw = F(u, w1) - F(u, w0);
                V3 nn = cross(du, dw);
                if (len(nn) < 1e-9f) {
                    // Pole: step towards the inside of the domain.
                    float ws = w < 0.5f ? w + 0.01f : w - 0.01f;
                    du = F(u1, ws) - F(u0, ws);
                    dw = F(u, std::min(1.0f, ws + e)) - F(u, std::max(0.0f, ws - e));
                    nn = cross(du, dw);
                }
                if (flip) nn = nn * -1.0f;
                add(p, nn);
            }
        for (int j = 0; j < nv; j++)
            for (int i = 0; i < nu; i++) {
                uint32_t a = base + j * (nu + 1) + i, b = a + 1, c = a + (nu + 1), d = c + 1;
                if (flip) {
                    tri(a, c, b);
                    tri(b, c, d);
                } else {
                    tri(a, b, c);
                    tri(b, d, c);
                }
            }
    }
    // Flat convex polygon (points counter-clockwise seen from the normal side).
    void poly(const std::vector<V3>& p) {
        V3 nn = unit(cross(p[1] - p[0], p[2] - p[0]));
        uint32_t base = (uint32_t)v.size();
        for (V3 q : p)
            add(q, nn);
        for (size_t i = 1; i + 1 < p.size(); i++)
            tri(base, base + (uint32_t)i, base + (uint32_t)i + 1);
    }
    void append(const Mesh& m) {
        uint32_t base = (uint32_t)v.size();
        v.insert(v.end(), m.v.begin(), m.v.end());
        n.insert(n.end(), m.n.begin(), m.n.end());
        for (uint32_t i : m.f)
            f.push_back(base + i);
    }
};

// A frame (two axes perpendicular to d).
void basis(V3 d, V3& a, V3& b) {
    V3 t = std::fabs(d.z) < 0.9f ? V3{0, 0, 1} : V3{1, 0, 0};
    a = unit(cross(d, t));
    b = cross(d, a);
}

// Tube from p to q, radius r0 at p and r1 at q, with flat end caps.
void tube(Mesh& m, V3 p, V3 q, float r0, float r1, int seg = 20) {
    V3 d = unit(q - p), a, b;
    basis(d, a, b);
    m.surface(
        [&](float u, float w) {
            float t = 2 * kPi * u, r = r0 + (r1 - r0) * w;
            return p + (q - p) * w + (a * std::cos(t) + b * std::sin(t)) * r;
        },
        seg, 2);
    for (int end = 0; end < 2; end++) {
        V3 c = end ? q : p;
        float r = end ? r1 : r0;
        std::vector<V3> ring;
        for (int i = 0; i < seg; i++) {
            float t = 2 * kPi * (end ? i : seg - i) / seg;
            ring.push_back(c + (a * std::cos(t) + b * std::sin(t)) * r);
        }
        m.poly(ring);
    }
}

void sphere(Mesh& m, V3 c, float r, int seg = 24, float sz = 1.0f) {
    m.surface(
        [&](float u, float w) {
            float t = 2 * kPi * u, ph = kPi * w;
            return c + V3{std::sin(ph) * std::cos(t) * r, std::sin(ph) * std::sin(t) * r,
                          std::cos(ph) * r * sz};
        },
        seg, seg / 2, true);
}

// Superellipsoid: a box with rounded edges for exponent p > 2 (p = 2 is an
// ellipsoid, p < 2 pinches towards a star).
float sgnpow(float x, float p) {
    return (x < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(x), p);
}
void rounded(Mesh& m, V3 c, V3 half, float p, int seg = 32) {
    float e = 2.0f / p;
    m.surface(
        [&](float u, float w) {
            float t = 2 * kPi * u - kPi, ph = kPi * w - kPi / 2;
            float cp = std::cos(ph), sp = std::sin(ph);
            return c + V3{half.x * sgnpow(cp, e) * sgnpow(std::cos(t), e),
                          half.y * sgnpow(cp, e) * sgnpow(std::sin(t), e), half.z * sgnpow(sp, e)};
        },
        seg, seg / 2);
}

// Torus around axis `ax` through c.
void torus(Mesh& m, V3 c, V3 ax, float R, float r, int seg = 40, int side = 14, float arc = 1.0f) {
    V3 a, b, d = unit(ax);
    basis(d, a, b);
    m.surface(
        [&](float u, float w) {
            float t = 2 * kPi * u * arc, s = 2 * kPi * w;
            V3 radial = a * std::cos(t) + b * std::sin(t);
            return c + radial * (R + r * std::cos(s)) + d * (r * std::sin(s));
        },
        seg, side);
}

// Tube along a curve C(t), t in [0, 1].
void sweep(Mesh& m, const std::function<V3(float)>& C, float r, int seg, int side = 10) {
    m.surface(
        [&](float u, float w) {
            const float e = 1e-3f;
            V3 p = C(u), d = unit(C(std::min(1.0f, u + e)) - C(std::max(0.0f, u - e)));
            V3 a, b;
            basis(d, a, b);
            float s = 2 * kPi * w;
            return p + (a * std::cos(s) + b * std::sin(s)) * r;
        },
        seg, side, true);
}

// Box with flat faces.
void box(Mesh& m, V3 c, V3 h) {
    V3 p[8];
    for (int i = 0; i < 8; i++)
        p[i] = c + V3{(i & 1 ? h.x : -h.x), (i & 2 ? h.y : -h.y), (i & 4 ? h.z : -h.z)};
    m.poly({p[0], p[2], p[3], p[1]}); // bottom (-z)
    m.poly({p[4], p[5], p[7], p[6]}); // top
    m.poly({p[0], p[1], p[5], p[4]}); // -y
    m.poly({p[2], p[6], p[7], p[3]}); // +y
    m.poly({p[0], p[4], p[6], p[2]}); // -x
    m.poly({p[1], p[3], p[7], p[5]}); // +x
}

// Prism from a convex-or-star outline in the xy plane, extruded along z.
void prism(Mesh& m, const std::vector<float>& xy, float z0, float z1) {
    size_t n = xy.size() / 2;
    V3 c{0, 0, 0};
    for (size_t i = 0; i < n; i++)
        c = c + V3{xy[2 * i], xy[2 * i + 1], 0} * (1.0f / n);
    for (int top = 0; top < 2; top++) {
        float z = top ? z1 : z0;
        V3 nn{0, 0, top ? 1.0f : -1.0f};
        uint32_t cc = m.add({c.x, c.y, z}, nn);
        uint32_t base = (uint32_t)m.v.size();
        for (size_t i = 0; i < n; i++)
            m.add({xy[2 * i], xy[2 * i + 1], z}, nn);
        for (size_t i = 0; i < n; i++) {
            uint32_t a = base + (uint32_t)i, b = base + (uint32_t)((i + 1) % n);
            top ? m.tri(cc, a, b) : m.tri(cc, b, a);
        }
    }
    for (size_t i = 0; i < n; i++) {
        V3 a{xy[2 * i], xy[2 * i + 1], z0}, b{xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], z0};
        m.poly({a, b, {b.x, b.y, z1}, {a.x, a.y, z1}});
    }
}

// Flat-shaded solid from vertices and faces (indices counter-clockwise from outside).
void solid(Mesh& m, const std::vector<V3>& p, const std::vector<std::vector<int>>& faces) {
    for (const auto& fc : faces) {
        std::vector<V3> q;
        for (int i : fc)
            q.push_back(p[i]);
        m.poly(q);
    }
}

void save(Output& out, const std::string& name, const Mesh& m) {
    std::vector<float> vs, ns;
    for (size_t i = 0; i < m.v.size(); i++) {
        vs.insert(vs.end(), {m.v[i].x, m.v[i].y, m.v[i].z});
        ns.insert(ns.end(), {m.n[i].x, m.n[i].y, m.n[i].z});
    }
    out.write(name + ".face", m.f.data(), m.f.size() * 4);
    out.write(name + ".vertex", vs.data(), vs.size() * 4);
    out.write(name + ".vertexnormal", ns.data(), ns.size() * 4);
}

// ---- The walker ---------------------------------------------------------------------

struct Leg {
    V3 hip, knee, ankle;
    float side; // +1 left (positive x), -1 right
};

// The mesh moved by d.
Mesh shifted(Mesh m, V3 d) {
    for (V3& p : m.v)
        p = p + d;
    return m;
}

// Around the hip.
Mesh thigh(const Leg& l) {
    Mesh m;
    sphere(m, l.hip, 2.6f, 20);
    tube(m, l.hip, l.knee, 2.3f, 1.7f, 20);
    // Hydraulic ram along the outside of the thigh.
    V3 o{1.9f * l.side, 0, 0};
    tube(m, l.hip + o + V3{0, 1.2f, -1.0f}, l.knee + o + V3{0, -2.0f, 1.2f}, 0.55f, 0.55f, 10);
    sphere(m, l.knee, 2.1f, 20);
    return shifted(m, l.hip * -1);
}

// Around the knee.
Mesh shin(const Leg& l) {
    Mesh m;
    tube(m, l.knee, l.ankle, 1.8f, 1.2f, 20);
    V3 o{-1.3f * l.side, 0.9f, 0};
    tube(m, l.knee + o + V3{0, 0, -1.5f}, l.ankle + o + V3{0, 0.6f, 2.2f}, 0.45f, 0.45f, 10);
    rounded(m, l.knee + (l.ankle - l.knee) * 0.35f, {1.5f, 1.6f, 1.9f}, 4.0f, 20);
    return shifted(m, l.knee * -1);
}

// The rig draws the foot after moving to the ankle and turning there, so the
// foot is modelled around its own origin (the ankle), its sole on the floor
// 2.1369 below.
Mesh foot() {
    Mesh m;
    const float floorZ = -2.1369f;
    sphere(m, {0, 0, 0}, 1.5f, 16);
    tube(m, {0, 0, 0}, {0, 0.8f, floorZ + 1.6f}, 0.9f, 1.1f, 12);
    rounded(m, {0, 1.2f, floorZ + 0.95f}, {2.8f, 6.2f, 0.95f}, 5.0f, 28);
    // Toes: three short claws at the front.
    for (int k = -1; k <= 1; k++)
        tube(m, {k * 1.6f, 6.5f, floorZ + 0.9f}, {k * 2.0f, 9.2f, floorZ + 0.35f}, 0.6f, 0.25f, 10);
    return m;
}

Mesh body() {
    Mesh m;
    // Hull: a rounded box whose top reaches about 35 units above the floor
    // once the rig lifts it by 13.08.
    rounded(m, {0, 1.5f, 8.5f}, {9.5f, 11.5f, 8.0f}, 3.2f, 40);
    // Sensor head with a visor ring.
    sphere(m, {0, 6.0f, 18.0f}, 4.2f, 28);
    torus(m, {0, 6.0f, 18.0f}, {0, 1, 0.25f}, 4.2f, 0.55f, 32, 10);
    // Hip axle through both hip joints (rig hips at x = +-11, y = 5.81, z = 17.35).
    tube(m, {-11.5f, 5.75f, 4.27f}, {11.5f, 5.75f, 4.27f}, 1.3f, 1.3f, 16);
    // Two exhaust stacks at the back and a keel below.
    tube(m, {-4.5f, -9.0f, 12.0f}, {-4.5f, -10.5f, 21.0f}, 1.1f, 0.8f, 14);
    tube(m, {4.5f, -9.0f, 12.0f}, {4.5f, -10.5f, 21.0f}, 1.1f, 0.8f, 14);
    rounded(m, {0, 2.0f, 0.2f}, {4.0f, 8.0f, 1.6f}, 4.0f, 24);
    return m;
}

// ---- The robot of the blueprint views (z up, about 60 units tall) ---------------------

Mesh robot() {
    Mesh m;
    for (int s = -1; s <= 1; s += 2) {
        box(m, {s * 5.0f, 0, 2.0f}, {3.0f, 5.0f, 2.0f});                    // feet
        tube(m, {s * 5.0f, 0, 4}, {s * 5.0f, 0, 15}, 2.2f, 2.0f, 12);       // shins
        sphere(m, {s * 5.0f, 0, 16}, 2.6f, 12);                             // knees
        tube(m, {s * 5.0f, 0, 17}, {s * 5.0f, 0, 27}, 2.4f, 2.8f, 12);      // thighs
        tube(m, {s * 12.5f, 0, 44}, {s * 14.0f, 0, 33}, 1.8f, 1.6f, 12);    // upper arms
        tube(m, {s * 14.0f, 0, 32}, {s * 14.5f, 3.0f, 22}, 1.6f, 1.3f, 12); // forearms
        box(m, {s * 14.5f, 3.5f, 20.5f}, {1.6f, 1.2f, 1.8f});               // hands
        sphere(m, {s * 12.5f, 0, 45}, 2.8f, 12);                            // shoulders
    }
    box(m, {0, 0, 29}, {8.0f, 4.5f, 2.5f});               // pelvis
    box(m, {0, 0, 39}, {10.0f, 5.5f, 8.0f});              // chest
    box(m, {0, 5.6f, 40}, {5.0f, 0.4f, 4.0f});            // chest plate
    tube(m, {0, 0, 47}, {0, 0, 50}, 1.6f, 1.6f, 10);      // neck
    box(m, {0, 0, 54}, {4.5f, 4.0f, 4.0f});               // head
    box(m, {0, 4.2f, 55}, {3.2f, 0.3f, 0.9f});            // eyes
    tube(m, {3.0f, 0, 58}, {4.0f, 0, 63}, 0.3f, 0.2f, 6); // antenna
    return m;
}

// ---- Show objects ---------------------------------------------------------------------

Mesh turntable() {
    Mesh m;
    tube(m, {0, 0, 0}, {0, 0, 0.6f}, 6.0f, 6.0f, 48);
    tube(m, {0, 0, 0.6f}, {0, 0, 0.9f}, 5.0f, 5.0f, 48);
    torus(m, {0, 0, 0.9f}, {0, 0, 1}, 4.2f, 0.18f, 48, 8);
    tube(m, {0, 0, 0.9f}, {0, 0, 1.4f}, 0.4f, 0.4f, 12);
    return m;
}

Mesh lightSphere() {
    Mesh m;
    tube(m, {0, 0, -0.6f}, {0, 0, -0.3f}, 1.1f, 1.0f, 32);  // foot
    tube(m, {0, 0, -0.3f}, {0, 0, 0.3f}, 0.35f, 0.35f, 16); // neck
    sphere(m, {0, 0, 1.2f}, 1.0f, 36);                      // the lamp
    torus(m, {0, 0, 1.2f}, {0, 0, 1}, 1.35f, 0.06f, 48, 8); // equator band
    return m;
}

Mesh glassSphere() {
    Mesh m;
    sphere(m, {0, 2.4f, 0.9f}, 0.9f, 36);
    return m;
}

Mesh rundu2() {
    Mesh m;
    torus(m, {0, 0, 0}, {0, 0, 1}, 0.75f, 0.22f, 48, 16);
    torus(m, {0, 0, 0}, {1, 0, 0}, 0.55f, 0.09f, 40, 10);
    return m;
}

Mesh machine() {
    Mesh m;
    tube(m, {0, 0, -1.6f}, {0, 0, 1.6f}, 1.1f, 1.1f, 32);    // hub
    rounded(m, {0, 0, 1.9f}, {1.3f, 1.3f, 0.45f}, 4.0f, 28); // caps
    rounded(m, {0, 0, -1.9f}, {1.3f, 1.3f, 0.45f}, 4.0f, 28);
    torus(m, {0, 0, 0}, {0, 0, 1}, 2.6f, 0.28f, 64, 12); // ring
    for (int k = 0; k < 6; k++) {
        float a = k * kPi / 3;
        V3 d{std::cos(a), std::sin(a), 0};
        tube(m, d * 1.0f, d * 2.5f, 0.3f, 0.22f, 12); // spokes
        sphere(m, d * 3.1f + V3{0, 0, (k % 2 ? 0.4f : -0.4f)}, 0.42f, 16);
        box(m, d * 1.7f + V3{0, 0, 1.0f}, {0.25f, 0.25f, 0.5f});
    }
    // Gear teeth around the ring.
    for (int k = 0; k < 24; k++) {
        float a = k * 2 * kPi / 24;
        V3 d{std::cos(a), std::sin(a), 0};
        V3 c = d * 3.0f;
        // (t, d, z) must be right-handed for the box's face winding, so that
        // the teeth's normals point outwards.
        V3 t{d.y, -d.x, 0};
        std::vector<V3> p;
        for (int i = 0; i < 8; i++) {
            float sx = i & 1 ? 0.14f : -0.14f, sy = i & 2 ? 0.16f : -0.16f,
                  sz = i & 4 ? 0.18f : -0.18f;
            p.push_back(c + t * sx + d * sy + V3{0, 0, sz});
        }
        solid(m, p,
              {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
    }
    return m;
}

Mesh rundung1() {
    Mesh m;
    torus(m, {0, 0, 0}, {0, 1, 0}, 3.4f, 0.1f, 48, 8, 0.5f); // a half hoop
    sphere(m, {3.4f, 0, 0}, 0.22f, 12);
    sphere(m, {-3.4f, 0, 0}, 0.22f, 12);
    return m;
}

// The thirteen objects of the zooming chain, modelled about 8 units across
// and written 1.6 times that: each fills a good part of the picture when it
// is in front, and the next one (10 times smaller, 11.2 units away) stays
// clear of it and of the camera.
Mesh chainShape(int k) {
    Mesh m;
    switch (k) {
    case 0:
        sphere(m, {0, 0, 0}, 4.0f, 48);
        break;
    case 1:
        rounded(m, {0, 0, 0}, {3.4f, 3.4f, 3.4f}, 6.0f, 48);
        break;
    case 2:
        torus(m, {0, 0, 0}, {0, 1, 0.3f}, 3.0f, 1.1f, 56, 20);
        break;
    case 3:
        tube(m, {0, 0, -3.5f}, {0, 0, 3.5f}, 2.8f, 2.8f, 48);
        break;
    case 4:
        tube(m, {0, 0, -3.0f}, {0, 0, 3.5f}, 3.4f, 0.05f, 48);
        break;
    case 5: {
        float r = 4.2f;
        solid(m, {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}},
              {{0, 2, 4},
               {2, 1, 4},
               {1, 3, 4},
               {3, 0, 4},
               {2, 0, 5},
               {1, 2, 5},
               {3, 1, 5},
               {0, 3, 5}});
        break;
    }
    case 6: { // gear
        std::vector<float> xy;
        for (int i = 0; i < 64; i++) {
            float a = i * 2 * kPi / 64, r = (i / 2) % 2 ? 3.2f : 3.9f;
            xy.insert(xy.end(), {r * std::cos(a), r * std::sin(a)});
        }
        prism(m, xy, -0.8f, 0.8f);
        tube(m, {0, 0, -1.6f}, {0, 0, 1.6f}, 1.0f, 1.0f, 24);
        break;
    }
    case 7: // capsule
        tube(m, {0, 0, -2.2f}, {0, 0, 2.2f}, 1.8f, 1.8f, 40);
        sphere(m, {0, 0, 2.2f}, 1.8f, 40);
        sphere(m, {0, 0, -2.2f}, 1.8f, 40);
        break;
    case 8: // trefoil knot
        sweep(
            m,
            [](float t) {
                float a = t * 2 * kPi;
                return V3{std::sin(a) + 2 * std::sin(2 * a), std::cos(a) - 2 * std::cos(2 * a),
                          -std::sin(3 * a)} *
                       1.25f;
            },
            0.55f, 180, 12);
        break;
    case 9: { // star prism
        std::vector<float> xy;
        for (int i = 0; i < 10; i++) {
            float a = i * kPi / 5 + kPi / 2, r = i % 2 ? 1.7f : 4.2f;
            xy.insert(xy.end(), {r * std::cos(a), r * std::sin(a)});
        }
        prism(m, xy, -0.9f, 0.9f);
        break;
    }
    case 10: { // icosahedron
        float t = (1 + std::sqrt(5.0f)) / 2, s = 4.0f / std::sqrt(1 + t * t);
        std::vector<V3> p{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                          {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                          {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
        for (V3& q : p)
            q = q * s;
        solid(m, p,
              {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
               {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}});
        break;
    }
    case 11: // spring
        sweep(
            m,
            [](float t) {
                float a = t * 2 * kPi * 5;
                return V3{3.0f * std::cos(a), 3.0f * std::sin(a), -3.5f + 7.0f * t};
            },
            0.45f, 400, 10);
        break;
    default:
        rounded(m, {0, 0, 0}, {4.2f, 4.2f, 4.2f}, 0.9f, 64);
        break; // pinched star
    }
    return m;
}

// The chain is seen along +y with z up: the flat objects (gear, knot, star)
// are turned a quarter about x so that they show their faces, not their
// edges. Every object then gets a gimbal: a thin ring of radius 5.6 tilted
// towards the camera, with three beads on it, so each one is held like a
// specimen instead of floating alone on the white. The ring clears every
// shape (none reaches 5.3 from its centre) and, at 7 units, the next object
// of the chain, which sits up and to the right.
Mesh chainObject(int k) {
    Mesh m = chainShape(k);
    const bool flat = k == 6 || k == 8 || k == 9;
    auto turn = [flat](V3 p) { return flat ? V3{p.x, -p.z, p.y} : p; };
    for (V3& v : m.v)
        v = turn(v);
    for (V3& n : m.n)
        n = turn(n);
    // The ring turns a little further round from one object to the next.
    const float spin = k * 0.7f;
    const V3 axis = unit({0.35f * std::cos(spin), 1.0f, 0.35f * std::sin(spin) + 0.45f});
    const float R = 5.6f;
    torus(m, {0, 0, 0}, axis, R, 0.12f, 96, 8);
    V3 a, b;
    basis(axis, a, b);
    for (int i = 0; i < 3; i++) {
        float t = spin + i * 2 * kPi / 3;
        sphere(m, (a * std::cos(t) + b * std::sin(t)) * R, 0.38f, 16);
    }
    for (V3& v : m.v)
        v = v * 1.6f;
    return m;
}

// ---- Review pictures ----------------------------------------------------------------------

// Row-major 4 x 4 transform, composed the way GL composes its matrix stack.
struct Mat {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mat operator*(const Mat& o) const {
        Mat r;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                float v = 0;
                for (int k = 0; k < 4; k++)
                    v += m[i * 4 + k] * o.m[k * 4 + j];
                r.m[i * 4 + j] = v;
            }
        return r;
    }
    V3 point(V3 p) const {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
                m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
    }
    V3 dir(V3 p) const {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z, m[4] * p.x + m[5] * p.y + m[6] * p.z,
                m[8] * p.x + m[9] * p.y + m[10] * p.z};
    }
};
Mat translate(V3 t) {
    Mat r;
    r.m[3] = t.x;
    r.m[7] = t.y;
    r.m[11] = t.z;
    return r;
}
// Rotation by degrees about a main axis (0 x, 1 y, 2 z), right-handed as glRotate.
Mat rotate(float deg, int axis) {
    float a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    Mat r;
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[i * 4 + i] = c;
    r.m[i * 4 + j] = -s;
    r.m[j * 4 + i] = s;
    r.m[j * 4 + j] = c;
    return r;
}

// Draws meshes with a depth buffer, flat-shaded from their own vertex normals
// (so a normal that points inwards shows as a dark face), seen from the
// direction yaw (about z) and pitch (degrees), fitted into a size x size picture.
Canvas render(const std::vector<std::pair<const Mesh*, Mat>>& parts, float yaw, float pitch,
              int size) {
    Mat view = rotate(pitch, 0) * rotate(yaw, 2);
    struct P {
        float x, y, d;
    };
    std::vector<std::vector<P>> proj;
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const auto& [mesh, m] : parts) {
        Mat full = view * m;
        std::vector<P> ps;
        for (V3 v : mesh->v) {
            V3 q = full.point(v);
            ps.push_back({q.x, -q.z, q.y});
            lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
            lo[1] = std::min(lo[1], -q.z), hi[1] = std::max(hi[1], -q.z);
        }
        proj.push_back(std::move(ps));
    }
    float scale = (size - 16) / std::max(hi[0] - lo[0], hi[1] - lo[1]);
    float ox = size / 2.0f - (lo[0] + hi[0]) / 2 * scale,
          oy = size / 2.0f - (lo[1] + hi[1]) / 2 * scale;
    Canvas c(size, size, grey(0.93f));
    std::vector<float> depth((size_t)size * size, 1e30f);
    V3 light = unit({-0.5f, -0.7f, 0.6f});
    for (size_t n = 0; n < parts.size(); n++) {
        const Mesh& mesh = *parts[n].first;
        Mat full = view * parts[n].second;
        const std::vector<P>& ps = proj[n];
        for (size_t t = 0; t + 2 < mesh.f.size(); t += 3) {
            uint32_t i0 = mesh.f[t], i1 = mesh.f[t + 1], i2 = mesh.f[t + 2];
            V3 nn = unit(full.dir(mesh.n[i0] + mesh.n[i1] + mesh.n[i2]));
            V3 nv{nn.x, nn.y, nn.z};
            float lit = 0.2f + 0.8f * std::max(0.0f, dot(nv, light));
            Color col = grey(0.15f + 0.75f * lit);
            P a = ps[i0], b = ps[i1], d = ps[i2];
            float ax = a.x * scale + ox, ay = a.y * scale + oy, bx = b.x * scale + ox,
                  by = b.y * scale + oy, dx = d.x * scale + ox, dy = d.y * scale + oy;
            float area = (bx - ax) * (dy - ay) - (by - ay) * (dx - ax);
            if (std::fabs(area) < 1e-9f) continue;
            int x0 = std::max(0, (int)std::min({ax, bx, dx})),
                x1 = std::min(size - 1, (int)std::max({ax, bx, dx}) + 1);
            int y0 = std::max(0, (int)std::min({ay, by, dy})),
                y1 = std::min(size - 1, (int)std::max({ay, by, dy}) + 1);
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    float px = x + 0.5f, py = y + 0.5f;
                    float w0 = ((bx - px) * (dy - py) - (by - py) * (dx - px)) / area;
                    float w1 = ((dx - px) * (ay - py) - (dy - py) * (ax - px)) / area;
                    float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    float z = w0 * a.d + w1 * b.d + w2 * d.d;
                    float& zb = depth[(size_t)y * size + x];
                    if (z >= zb) continue;
                    zb = z;
                    c.blend(x, y, col);
                }
        }
    }
    return c;
}

} // namespace

// The walker posed for a phase, as the rig poses it: the body bobs and
// sways, each leg turns at the hip, the knee (one way only) and the ankle.
static std::vector<std::pair<const Mesh*, Mat>> walkerPose(const Mesh* parts[7], const Leg& l,
                                                           const Leg& r, float phase) {
    const float deg = 45;
    Mat root = translate({0, 0, std::cos(kPi / 4 + 2 * phase)}) * rotate(-3 * std::sin(phase), 1);
    std::vector<std::pair<const Mesh*, Mat>> out;
    out.push_back({parts[0], root * translate({0.1812f, 0.0585f, 13.0809f})});
    for (int side = 0; side < 2; side++) {
        const Leg& g = side ? r : l;
        float a = side ? phase : phase + kPi; // the legs are half a step apart
        Mat hip = root * translate(g.hip) * rotate(deg * std::sin(a), 0);
        out.push_back({parts[1 + 3 * side], hip});
        Mat knee = hip * translate(g.hip * -1) * translate(g.knee) *
                   rotate(-std::max(0.0f, deg * std::cos(side ? phase + kPi : phase)), 0);
        out.push_back({parts[2 + 3 * side], knee});
        Mat ankle = knee * translate(g.knee * -1) * translate(g.ankle) *
                    rotate(deg * std::sin(side ? phase + kPi : phase), 0);
        out.push_back({parts[3 + 3 * side], ankle});
    }
    return out;
}

void makeMeshes(Output& out, Review* review) {
    // Rig joints (hip, knee, ankle) of the left and the right leg.
    Leg left{{11.1902f, 5.8116f, 17.3527f},
             {15.7855f, 19.0571f, 12.4354f},
             {15.7855f, 10.9859f, 2.1369f},
             1};
    Leg right{{-10.9912f, 5.8116f, 17.3527f},
              {-15.5864f, 19.0571f, 12.4354f},
              {-15.5864f, 10.9859f, 2.1369f},
              -1};
    std::vector<std::pair<std::string, Mesh>> meshes;
    meshes.emplace_back("0003_Object001", body());
    meshes.emplace_back("0000_BAL_FELSO", thigh(left));
    meshes.emplace_back("0001_BAL_ALSO", shin(left));
    meshes.emplace_back("0002_BAL_TALP", foot());
    meshes.emplace_back("0004_JOBB_FELSO", thigh(right));
    meshes.emplace_back("0005_JOBB_ALSO", shin(right));
    meshes.emplace_back("0006_JOBB_TALP", foot());
    meshes.emplace_back("0000_ROBOT", robot());
    meshes.emplace_back("0000_Turn_Objec", turntable());
    meshes.emplace_back("0000_Lightspher", lightSphere());
    meshes.emplace_back("0001_Sphere002", glassSphere());
    meshes.emplace_back("0002_Rundu2", rundu2());
    meshes.emplace_back("0000_Machone", machine());
    meshes.emplace_back("0001_Rundung_1", rundung1());
    for (int k = 0; k < 13; k++) {
        char name[8];
        std::snprintf(name, sizeof name, "%02d", k + 1);
        meshes.emplace_back(name, chainObject(k));
    }
    for (const auto& [name, m] : meshes)
        save(out, name, m);
    if (!review) return;
    for (const auto& [name, m] : meshes)
        review->images.emplace_back(name + " (mesh)", render({{&m, Mat()}}, 35, 20, 256));
    const Mesh* parts[7];
    for (int i = 0; i < 7; i++)
        parts[i] = &meshes[i].second;
    for (int q = 0; q < 4; q++) {
        float phase = q * kPi / 2;
        auto pose = walkerPose(parts, left, right, phase);
        review->images.emplace_back("walker side " + std::to_string(q * 90),
                                    render(pose, 90, 0, 256));
        review->images.emplace_back("walker 3/4 " + std::to_string(q * 90),
                                    render(pose, 35, 15, 256));
    }
}

} // namespace content
