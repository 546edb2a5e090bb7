// The texture step of a scene: every image its materials and particle
// emitters name, obtained from the texture cache (one shared GL texture per
// file and filter mode, counted), and released the same way.
//
// Base textures use the material's filter mode and tell the material the
// depth of the image (24 or 32 bits), which the config writer turns into
// blend and pass lines; "$framebuffer$.jpg" is no file but frame copy 0 and
// is neither loaded nor released. Environment maps and particle sprites
// use filter mode 3. A file that cannot be loaded ends the program through
// the texture cache, like every other missing asset; its message names the
// material (or object) and the field that named the file, after the scene
// file the caller names around this step.
#include "base/errcontext.h"
#include "engine3d/framecopy.h"
#include "engine3d/scene_file.h"
#include "texcache/texcache.h"

namespace {

constexpr int kMipmapLinear = 3;

bool IsFrameCopy(const _3DV_MATERIAL& m) {
    return SceneString(m.texturename) == SCENE_FRAMEBUFFER_TEXTURE;
}

bool HasParticleTexture(const _3DV_OBJECT& o) {
    return o.particle.particleenabled && o.particle.particletexture.length > 0;
}

std::string PathIn(const char* dir, const _3DV_STRING& name) {
    return std::string(dir ? dir : ".") + "/" + SceneString(name);
}

// "material 3 'steel' (texturename)"; an empty name says so.
std::string Asker(const char* kind, int index, const _3DV_STRING& name, const char* field,
                  const _3DV_STRING& file) {
    return std::string(kind) + " " + std::to_string(index) + " '" + SceneString(name) + "' (" +
           field + (file.length == 0 ? ", which is empty" : "") + ")";
}

} // namespace

void LoadSceneTextures(_3DV_SCENE* scene, const char* dir) {
    for (int i = 0; scene->materials && i < scene->materialcount; ++i) {
        _3DV_MATERIAL& m = scene->materials[i];
        if (m.textured) {
            if (IsFrameCopy(m)) {
                m.texture = framecopies[0];
            } else {
                const ErrContext asked(Asker("material", i, m.name, "texturename", m.texturename));
                m.texture = LoadTexture(PathIn(dir, m.texturename).c_str(), m.magtype);
                const int bpp = TextureBpp(m.texture);
                if (bpp == 24 || bpp == 32) m.bpp = (uint8_t)bpp;
            }
        }
        if (m.envmap) {
            const ErrContext asked(Asker("material", i, m.name, "envmaptexture", m.envmaptexture));
            m.envtexture = LoadTexture(PathIn(dir, m.envmaptexture).c_str(), kMipmapLinear);
        }
    }
    for (int i = 0; scene->objects && i < scene->objectcount; ++i) {
        _3DV_OBJECT& o = scene->objects[i];
        if (HasParticleTexture(o)) {
            const ErrContext asked(
                Asker("object", i, o.name, "particletexture", o.particle.particletexture));
            o.particle.texture =
                LoadTexture(PathIn(dir, o.particle.particletexture).c_str(), kMipmapLinear);
        }
    }
}

void FreeSceneTextures(_3DV_SCENE* scene) {
    for (int i = 0; scene->materials && i < scene->materialcount; ++i) {
        _3DV_MATERIAL& m = scene->materials[i];
        if (m.textured && !IsFrameCopy(m) && m.texture) ReleaseTexture(m.texture);
        if (m.envmap && m.envtexture) ReleaseTexture(m.envtexture);
        m.texture = m.envtexture = 0;
    }
    for (int i = 0; scene->objects && i < scene->objectcount; ++i) {
        _3DV_OBJECT& o = scene->objects[i];
        if (HasParticleTexture(o) && o.particle.texture) ReleaseTexture(o.particle.texture);
        o.particle.texture = 0;
    }
}
