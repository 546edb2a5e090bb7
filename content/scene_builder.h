// Pieces shared by the generators of the 3D engine's sample files (the
// sample scenes and the effect project): meshes read back from the show's
// mesh files or made flat here, and a scene under construction whose records
// point into storage the builder owns, so nothing is released through the
// engine and the scene writer sees ordinary tables.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "content/content.h"
#include "engine3d/scene.h"

namespace content {

constexpr float kPi = 3.14159265358979f;

struct MeshData {
    std::vector<_3DV_VECTOR> v, n;
    std::vector<_3DV_TEXTCOORD> uv;
    std::vector<_3DV_FACE> f;
};

// A mesh of the show, scaled by `scale` and moved so the middle of its base
// sits at `at`; on failure an empty mesh and the output's error set.
MeshData loadMesh(Output& out, const std::string& name, float scale, _3DV_VECTOR at);
// A flat rectangle of nx x ny cells spanned by two edge vectors from a
// corner, facing `normal`, with texture coordinates 0..1 over it.
MeshData panel(_3DV_VECTOR corner, _3DV_VECTOR du, _3DV_VECTOR dv, _3DV_VECTOR normal, int nx,
               int ny);
// Writes the sample effect project "reborn.zex" with its scenes (forge.3dv,
// sky.3dv) and caption layer files into `scenes`; the textures and the show's
// layer files it names are copied there by makeScenes3D.
void makeEffectProject(Output& out, Output& scenes);

// Linear fog from `start` to `end` into black on the object.
void fog(_3DV_OBJECT& o, float start, float end);
// The lowest and highest corner of the mesh's bounding box.
void meshBounds(const MeshData& m, _3DV_VECTOR* lo, _3DV_VECTOR* hi);

// The scene under construction: its records and the storage they point into.
struct Builder {
    _3DV_SCENE scene{};
    std::vector<_3DV_MATERIAL> materials;
    std::vector<_3DV_OBJECT> objects;
    std::deque<MeshData> meshes;
    std::deque<std::vector<_3DV_KEYVECTOR>> tracks;

    int material(const std::string& name, const std::string& texture, _3DV_RGB ambient,
                 _3DV_RGB diffuse) {
        _3DV_MATERIAL m{};
        SetSceneString(&m.name, name);
        SetSceneString(&m.texturename, texture);
        m.textured = texture.empty() ? 0 : 1;
        m.utile = m.vtile = 1;
        m.bpp = 24;
        m.magtype = 3;
        m.receivelight = 1;
        m.constantalpha = 1;
        m.ambient = ambient;
        m.diffuse = diffuse;
        m.specular = {0.6f, 0.6f, 0.6f};
        m.shine = 40;
        m.envcolor = {1, 1, 1};
        m.envalpha = 1;
        materials.push_back(m);
        return (int)materials.size() - 1;
    }

    // The scene's name, version 1.2 and lens (field of view in degrees).
    void begin(const std::string& name, float fovDegrees, float nearPlane, float farPlane,
               float drawDistance) {
        SetSceneString(&scene.name, name);
        scene.versionmajor = 1;
        scene.versionminor = 2;
        scene.camerafov = fovDegrees * kPi / 180;
        scene.cameranear = nearPlane;
        scene.camerafar = farPlane;
        scene.drawdistance = drawDistance;
        scene.lightscale = 1;
    }

    // A polished material: white highlights and the sphere-mapped
    // "envmap.tga" added in the `reflection` colour.
    int mirror(const std::string& name, _3DV_RGB ambient, _3DV_RGB diffuse, _3DV_RGB reflection,
               int shine) {
        const int i = material(name, "", ambient, diffuse);
        _3DV_MATERIAL& m = materials[i];
        m.envmap = 1;
        SetSceneString(&m.envmaptexture, "envmap.tga");
        m.envcolor = reflection;
        m.shine = shine;
        m.specular = {1, 1, 1};
        return i;
    }

    _3DV_KEYVECTOR* track(std::vector<_3DV_KEYVECTOR> keys) {
        tracks.push_back(std::move(keys));
        return tracks.back().data();
    }

    _3DV_OBJECT& object(const std::string& name, MeshData mesh, int mat) {
        meshes.push_back(std::move(mesh));
        MeshData& m = meshes.back();
        _3DV_OBJECT o{};
        SetSceneString(&o.name, name);
        o.vertexcount = (int32_t)m.v.size();
        o.facecount = (int32_t)m.f.size();
        o.vertices = m.v.data();
        o.normals = m.n.data();
        o.faces = o.origfaces = m.f.data();
        o.hasnormals = 1;
        if (!m.uv.empty()) {
            o.hasuv = 1;
            o.uvs = m.uv.data();
        }
        o.material = mat;
        o.visible = 1;
        o.backfacecull = 1;
        _3DV_VECTOR lo, hi;
        meshBounds(m, &lo, &hi);
        o.pivot = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        o.matrix.m[0][0] = o.matrix.m[1][1] = o.matrix.m[2][2] = o.matrix.m[3][3] = 1;
        objects.push_back(o);
        return objects.back();
    }

    void moves(_3DV_OBJECT& o, std::vector<_3DV_KEYVECTOR> keys) {
        o.positionkeycount = (int32_t)keys.size();
        o.positionkeys = track(std::move(keys));
    }

    // The camera's eye and target tracks.
    void camera(std::vector<_3DV_KEYVECTOR> eye, std::vector<_3DV_KEYVECTOR> target) {
        scene.campositioncount = (int32_t)eye.size();
        scene.campositions = track(std::move(eye));
        scene.camtargetcount = (int32_t)target.size();
        scene.camtargets = track(std::move(target));
    }

    // The first lights, switched on and named, the rest named "off1"...;
    // a light with keys rides on them, else it stands at `pos`.
    struct Light {
        const char* name;
        _3DV_VECTOR pos;
        std::vector<_3DV_KEYVECTOR> keys;
        _3DV_RGB ambient, diffuse, specular;
    };
    void lights(const std::vector<Light>& list) {
        for (int l = 0; l < SCENE_LIGHTS; l++) {
            _3DV_LIGHT& light = scene.lights[l];
            if (l >= (int)list.size()) {
                SetSceneString(&light.name, "off" + std::to_string(l));
                continue;
            }
            const Light& d = list[l];
            SetSceneString(&light.name, d.name);
            light.enabled = 1;
            light.pos = d.pos;
            light.ambient = d.ambient;
            light.diffuse = d.diffuse;
            light.specular = d.specular;
            if (!d.keys.empty()) {
                light.positionkeycount = (int32_t)d.keys.size();
                light.positionkeys = track(d.keys);
            }
        }
    }

    // Points the scene at the tables; call once everything is added.
    const _3DV_SCENE& finish() {
        scene.materialcount = (int32_t)materials.size();
        scene.materials = materials.data();
        scene.objectcount = (int32_t)objects.size();
        scene.objects = objects.data();
        return scene;
    }
};

} // namespace content
