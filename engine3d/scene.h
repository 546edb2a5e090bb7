// 3DVantor scene model: the records a scene is made of, the key tracks that
// animate it, and the release of everything a loaded scene owns.
//
// A scene is one _3DV_SCENE record that owns a material table, an object
// table, eight lights, the camera's two key tracks, a particle pool and the
// tables the shadow pass fills. The loader (scene_file.h) fills it, the
// config file (scene_config.h) edits it and the renderer (render.h) reads it.
// Records are plain structures laid out in the order of their fields; every
// table is a contiguous array of element records whose count lives in a
// separate field, so a field's bytes are exactly what the scene file stores.
//
// Conventions: world coordinates with Z up; time in frames (key frames are
// int32, evaluation times float); `camerafov` in radians; object rotation
// angles in degrees; colours as floats in 0..1. Strings are short strings of
// 256 bytes (a length byte and 255 characters), booleans one byte each, so a
// scene file never puts an invalid value into a C++ bool.
//
// Tracks: object and light positions interpolate linearly between keys; the
// camera's eye and look-at point follow cubic Bezier segments whose inner
// control points lie one sixth of the neighbouring chord away from the keys
// (the "ease" offsets, computed once after loading). Both clamp to the first
// and last key. A one-key camera track has zero ease and stays at its key.
#pragma once

#include <cstdint>
#include <string>

// ---- Element records ---------------------------------------------------------

typedef uint8_t _3DV_BOOL; // 0 false, 1 true (any other value reads as true)

typedef struct _3DV_STRING {
    uint8_t length; // 0..255
    char text[255]; // bytes past the length carry whatever the record held
} _3DV_STRING;

typedef struct _3DV_VECTOR {
    float x, y, z;
} _3DV_VECTOR;
typedef struct _3DV_RGB {
    float r, g, b;
} _3DV_RGB;
typedef struct _3DV_RGBA {
    float r, g, b, a;
} _3DV_RGBA;
typedef struct _3DV_FOGPARAM {
    float density, start, end;
} _3DV_FOGPARAM;
typedef struct _3DV_TEXTCOORD {
    float u, v;
} _3DV_TEXTCOORD;
typedef struct _3DV_FACE {
    int32_t a, b, c; // vertex indices
} _3DV_FACE;
typedef struct _3DV_MATRIX {
    float m[4][4]; // rows in order
} _3DV_MATRIX;
typedef struct _3DV_KEYVECTOR {
    int32_t frame;
    float x, y, z;
} _3DV_KEYVECTOR;
typedef struct _3DV_KEYQUAT {
    int32_t frame;
    float q[4];
} _3DV_KEYQUAT;
// Three int32 per face: the neighbouring face across each edge (-1 for none),
// or the three indices of one shadow-volume triangle.
typedef struct _3DV_TRIPLE {
    int32_t v[3];
} _3DV_TRIPLE;
// Three flags per face, one per edge (silhouette edges of the shadow pass).
typedef struct _3DV_EDGEFLAGS {
    _3DV_BOOL e[3];
} _3DV_EDGEFLAGS;

// Static upper bounds of the tables.
enum {
    SCENE_MAX_TABLE = 500001,   // entries of any per-object or per-track table
    SCENE_MAX_OBJECTS = 8001,   // objects per scene
    SCENE_MAX_MATERIALS = 5001, // materials per scene
    SCENE_LIGHTS = 8,           // light i drives GL light i
    SCENE_NO_OBJECT = 65535,    // FindObject's answer for a missing name
};

// The texture name that selects frame copy 0 instead of an image file.
#define SCENE_FRAMEBUFFER_TEXTURE "$framebuffer$.jpg"

// ---- Scene records -------------------------------------------------------------

typedef struct _3DV_MATERIAL {
    _3DV_STRING name;        // lookup key for the config file
    _3DV_STRING texturename; // base texture image (or SCENE_FRAMEBUFFER_TEXTURE)
    float transparency;      // > 0 marks a transparent material
    int32_t texture;         // GL texture name (after LoadSceneTextures)
    float utile, vtile;      // texture repeat along u and v
    uint8_t bpp;             // 24 or 32, bits per pixel of the base texture
    _3DV_BOOL textured;      // the base texture is used
    _3DV_RGB ambient, diffuse, specular;
    int32_t shine;             // GL shininess
    _3DV_STRING envmaptexture; // environment-map image
    _3DV_BOOL envmap;          // the environment pass is drawn
    int32_t envtexture;        // GL texture name of the environment map
    int32_t magtype;           // filter mode 0..3 of the base texture
    _3DV_BOOL receivelight;    // lighting on while drawing
    float alphatest;           // 0 none, else the reference of a greater-than test
    uint8_t depthtest;         // 0 test+write, 1 test, 2 write, 3 neither
    uint8_t blend;             // 0 none, 1 one/one, 2 alpha, 3 1-alpha/alpha, 4 colour
    uint8_t texturewrap;       // 1 clamp to edge, else repeat
    float constantalpha;       // alpha of every material colour
    float flaresize;           // > 0: objects of this material are lens flares
    uint8_t depthfunc;         // 0 less, 1 lequal, 2 equal, 3 greater, 4 gequal
    _3DV_RGB envcolor;         // colour of the environment pass
    float envalpha;            // alpha of the environment pass
    _3DV_BOOL envblend;        // environment pass blends by alpha (else adds)
} _3DV_MATERIAL;

typedef struct _3DV_PARTICLEDATA {
    _3DV_BOOL particleenabled;
    _3DV_VECTOR deltavector;       // base velocity per frame
    _3DV_VECTOR deltavectorspread; // width of the random velocity band
    _3DV_RGB color;
    _3DV_RGB colorspread; // carried, not used
    uint8_t colorattrib;  // bit flags of the particle pass
    float power;          // initial life
    float deltapower;     // life lost per frame
    int32_t newparticle;  // particles emitted per frame
    _3DV_STRING particletexture;
    int32_t texture; // GL texture name
    float size;      // half-size of a particle sprite
} _3DV_PARTICLEDATA;

typedef struct _3DV_PARTICLE {
    _3DV_BOOL free; // slot available
    _3DV_VECTOR position;
    _3DV_RGB color;
    _3DV_VECTOR velocity;
    uint8_t colorattrib;
    float power;
    float deltapower;
    int32_t owner; // index of the emitting object
} _3DV_PARTICLE;

typedef struct _3DV_OBJECT {
    uint8_t rendermode; // 1: the flat draw uses `strip`, else `faces`
    _3DV_BOOL hasnormals, hasuv, hascolors;
    _3DV_BOOL visible;
    _3DV_STRING name;
    int32_t vertexcount, facecount;
    int32_t material; // index into the material table
    int32_t positionkeycount, rotationkeycount, scalekeycount;
    int32_t stripcount;
    _3DV_BOOL backfacecull;
    int32_t passno;
    uint8_t distancecull; // 0 always, 1 within `drawdistance` of the eye, else never
    int32_t indexbuffer, vertexbuffer, normalbuffer, uvbuffer; // GL buffer names
    _3DV_MATRIX matrix;                                        // carried, not used for drawing
    _3DV_VECTOR pivot;                                         // rotation centre and position
    _3DV_RGB flarecolor;
    _3DV_PARTICLEDATA particle;
    _3DV_BOOL flag80, flag81; // carried, not used
    _3DV_VECTOR rotation;     // degrees about x, y, z; 0 after loading
    _3DV_VECTOR texturescroll;
    uint16_t* strip;       // stripcount entries
    _3DV_FACE* faces;      // facecount entries
    _3DV_FACE* origfaces;  // facecount entries or none
    _3DV_VECTOR* vertices; // vertexcount entries
    _3DV_RGB* colors;      // vertexcount entries when hascolors
    _3DV_TEXTCOORD* uvs;   // vertexcount entries when hasuv
    _3DV_VECTOR* normals;  // vertexcount entries when hasnormals
    _3DV_VECTOR* facenormals;
    _3DV_KEYVECTOR* positionkeys;
    _3DV_KEYQUAT* rotationkeys; // carried and saved, not evaluated
    _3DV_KEYVECTOR* scalekeys;  // carried and saved, not evaluated
    _3DV_TRIPLE* neighbours;    // facecount entries or none
    _3DV_BOOL* lightvisible;
    _3DV_EDGEFLAGS* contour;
    _3DV_VECTOR* facecentres;
    _3DV_BOOL castshadow;
    _3DV_BOOL scalelight;
    _3DV_BOOL fogenabled;
    uint8_t fogmode; // 0 linear, 1 exp, 2 exp2
    _3DV_FOGPARAM fog;
    _3DV_RGBA fogcolor;
} _3DV_OBJECT;

typedef struct _3DV_LIGHT {
    _3DV_STRING name;
    _3DV_VECTOR pos;
    int32_t positionkeycount;
    _3DV_RGB ambient, diffuse, specular;
    _3DV_BOOL enabled;
    _3DV_KEYVECTOR* positionkeys;
} _3DV_LIGHT;

typedef struct _3DV_SCENE {
    int32_t chunkcount;
    uint8_t versionmajor, versionminor;
    _3DV_STRING name;
    int32_t spare;
    int32_t materialcount;
    int32_t objectcount;
    int32_t maxpassno;
    float camerafov; // vertical, radians
    float cameranear, camerafar;
    int32_t campositioncount;
    int32_t camtargetcount;
    int32_t maxfacecount;
    int32_t volumequadcount;
    _3DV_MATERIAL* materials;
    _3DV_OBJECT* objects;
    _3DV_KEYVECTOR* campositions;
    _3DV_KEYVECTOR* camtargets;
    _3DV_VECTOR* campositionease;
    _3DV_VECTOR* camtargetease;
    _3DV_PARTICLE* particles;
    _3DV_VECTOR* volumevertices; // 12 per face of the scene
    _3DV_TRIPLE* volumeindices;  // 6 per face of the scene
    int32_t volumevertexbuffer, volumeindexbuffer;
    _3DV_LIGHT lights[SCENE_LIGHTS];
    int32_t particlecount;
    float drawdistance;
    float volumelength;
    float lightscale;
} _3DV_SCENE;

// ---- Strings -----------------------------------------------------------------------

// The characters of a short string.
std::string SceneString(const _3DV_STRING& s);
// Stores text (cut to 255 characters); the bytes past it are cleared.
void SetSceneString(_3DV_STRING* s, const std::string& text);

// ---- Key tracks ----------------------------------------------------------------------

// Linear track at time t, clamped to the first and last key; (0, 0, 0) for
// an empty track.
_3DV_VECTOR SceneLinearTrack(const _3DV_KEYVECTOR* keys, int count, float t);
// Fills ease[0..count-1] with the camera control offsets of the track; a
// single key gets (0, 0, 0).
void SceneCameraEase(const _3DV_KEYVECTOR* keys, int count, _3DV_VECTOR* ease);
// Camera track at time t (Bezier segments through the keys), clamped like
// the linear track; (0, 0, 0) for an empty track.
_3DV_VECTOR SceneCameraTrack(const _3DV_KEYVECTOR* keys, const _3DV_VECTOR* ease, int count,
                             float t);

// ---- Life ----------------------------------------------------------------------------

// Releases every table the scene owns and deletes its GL buffers (when the
// GL binding has the buffer functions), then zeroes the record. Safe on a
// zeroed or partly filled record.
void FreeScene(_3DV_SCENE* scene);
// Releases the tables one object owns (not its GL buffers).
void FreeSceneObjectTables(_3DV_OBJECT* object);
