// GL binding: the pointer tables, their loaders, the extension check and the
// GL error check.
//
// Each loader walks one generated name list (gl/gl_lists.inc: name and the
// offset of its pointer in the table) and stores whatever the lookup gives,
// null included; loading again overwrites. Core names are looked up in the
// library's export table (SYS_DlGetProc), extension names through
// glXGetProcAddressARB once a context is current. libGL.so.1 is opened
// through SYS_DlOpen, which hands every caller the same handle, so the window
// manager, the framework loader and the application's GL unit share it.
//
// The extension check reads the driver's extension string once, logs one
// line per extension the show cares about, fills the capability record
// (including the DXT formats the driver accepts and the maximum texture size,
// lowered for a few chips that report more than they can take) and then fills
// the extension table.
#define GL_BINDING_NO_NAMES
#include "gl/glx.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/sys.h"

GL_Table_t GL_Framework;
GL_Table_t GL_Application;
GLU_Table_t GLU_Framework;
GLU_Table_t GLU_Application;
GLX_Table_t GLX_Application;
GL_Caps_t GL_Caps;

namespace {

struct GL_Name_t {
    const char* name;
    size_t offset;
};

#include "gl/gl_lists.inc"

std::string s_glName = GL_LIBRARY_NAME;
std::string s_gluName = GLU_LIBRARY_NAME;

// Handles as SYS_DlOpen gave them; the units remember whether they opened
// their library so that their release closes only what they opened.
void* s_glLib = nullptr;
void* s_gluLib = nullptr;
bool s_glUnitOpen = false;
bool s_gluUnitOpen = false;

typedef __GLXextFuncPtr (*GetProcAddress_t)(const GLubyte*);
GetProcAddress_t s_getProc = nullptr;
// Set while the window manager draws through a context GLX did not make.
void* (*s_platformLookup)(const char*) = nullptr;
int (*s_platformHasContext)(void) = nullptr;

// Three chips report a larger GL_MAX_TEXTURE_SIZE than they can sample from
// at a usable speed; the show then keeps its textures at 1024.
struct ChipOverride {
    const char* match[2];
    const char* line;
};
const ChipOverride kChipOverrides[] = {
    {{"Intel GMA 950", "Intel 965/963"},
     "[gl]   - Intel GMA950 detected. Maximum texture size overridden to 1024."},
    {{"Intel GMA X3100", nullptr},
     "[gl]   - Intel GMA X3100 detected. Maximum texture size overridden to 1024."},
    {{"ATI Radeon 9200", nullptr},
     "[gl]   - ATI Radeon 9200 detected. Maximum texture size overridden to 1024."},
};

// The twelve extensions of the check, in logging order, and the capability
// entry each one sets. Texture compression and shaders are written twice: the
// second name decides.
struct ExtensionCheck {
    const char* name;
    unsigned char GL_Caps_t::*flag;
};
const ExtensionCheck kExtensionChecks[] = {
    {"GL_EXT_compiled_vertex_array", &GL_Caps_t::compiled_vertex_array},
    {"GL_EXT_texture_cube_map", &GL_Caps_t::cube_map},
    {"GL_ARB_multitexture", &GL_Caps_t::multitexture},
    {"GL_ARB_texture_env_combine", &GL_Caps_t::texture_env_combine},
    {"GL_ARB_texture_env_dot3", &GL_Caps_t::texture_env_dot3},
    {"GL_ARB_texture_compression", &GL_Caps_t::texture_compression},
    {"GL_EXT_texture_filter_anisotropic", &GL_Caps_t::anisotropic},
    {"GL_ARB_multisample", &GL_Caps_t::multisample},
    {"GL_EXT_texture_compression_s3tc", &GL_Caps_t::texture_compression},
    {"GL_ARB_shading_language_100", &GL_Caps_t::shaders},
    {"GL_ARB_fragment_shader", &GL_Caps_t::shaders},
    {"GL_ARB_vertex_shader", &GL_Caps_t::vertex_shader},
};

void ResetSwapControl();

void Line(const std::string& text) {
    SYS_DbgLog((text + "\n").c_str());
}

template <class Table, size_t N>
void Fill(Table& table, const GL_Name_t (&names)[N], void* (*lookup)(const char*)) {
    for (const GL_Name_t& n : names) {
        void* p = lookup(n.name);
        std::memcpy(reinterpret_cast<char*>(&table) + n.offset, &p, sizeof p);
    }
}

template <class Table, size_t N>
void FillMissing(Table& table, const GL_Name_t (&names)[N], void* (*lookup)(const char*)) {
    for (const GL_Name_t& n : names) {
        void* current;
        std::memcpy(&current, reinterpret_cast<char*>(&table) + n.offset, sizeof current);
        if (current) continue;
        void* p = lookup(n.name);
        std::memcpy(reinterpret_cast<char*>(&table) + n.offset, &p, sizeof p);
    }
}

void* FromGL(const char* name) {
    return SYS_DlGetProc(s_glLib, name);
}
void* FromGLU(const char* name) {
    return SYS_DlGetProc(s_gluLib, name);
}

// GL drivers leave threads and exit handlers behind that outlive every
// context; unloading the driver under them crashes the process later. Once
// loaded, libGL and libGLU stay mapped until the process ends, whoever
// closes their handles.
void Pin(const char* name) {
    if (void* pin = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) (void)pin;
}

// Opens libGL (or takes the handle SYS_DlOpen already holds) and finds the
// extension lookup in it. Leaves the loader's error code set on failure.
bool OpenGL() {
    void* lib = SYS_DlOpen(s_glName.c_str());
    if (!lib) return false;
    Pin(s_glName.c_str());
    s_glLib = lib;
    s_getProc = reinterpret_cast<GetProcAddress_t>(SYS_DlGetProc(lib, "glXGetProcAddressARB"));
    return true;
}

bool OpenGLU() {
    void* lib = SYS_DlOpen(s_gluName.c_str());
    if (!lib) return false;
    Pin(s_gluName.c_str());
    s_gluLib = lib;
    return true;
}

bool Contains(const char* haystack, const char* needle) {
    return haystack && needle && std::strstr(haystack, needle) != nullptr;
}

} // namespace

void GL_SetLibraryNames(const char* gl, const char* glu) {
    if (gl) s_glName = gl;
    if (glu) s_gluName = glu;
}

const char* GL_GetLibraryName(void) {
    return s_glName.c_str();
}
const char* GLU_GetLibraryName(void) {
    return s_gluName.c_str();
}

// ---- Framework tables ------------------------------------------------------------

int GL_FrameworkLoad(void) {
    errClear();
    SYS_DbgPrintf(1, "[gl_stub]  ! load GL module.\n");
    if (!OpenGL()) return -1;
    Fill(GL_Framework, kFrameworkGL, FromGL);
    errClear();
    return 0;
}

int GLU_FrameworkLoad(void) {
    errClear();
    SYS_DbgPrintf(1, "[glu_stub]  ! load GLU module.\n");
    if (!OpenGLU()) return -1;
    Fill(GLU_Framework, kFrameworkGLU, FromGLU);
    errClear();
    return 0;
}

// ---- Application units --------------------------------------------------------------

int GL_UnitInit(void) {
    errClear();
    if (!OpenGL()) return -1;
    s_glUnitOpen = true;
    Fill(GL_Application, kApplicationGL, FromGL);
    Fill(GLX_Application, kApplicationGLX, FromGL);
    errClear();
    return 0;
}

void GL_UnitDone(void) {
    if (!s_glUnitOpen) return;
    s_glUnitOpen = false;
    if (s_glLib) SYS_DlClose(s_glLib);
    s_glLib = nullptr;
    s_getProc = nullptr;
}

int GLU_UnitInit(void) {
    errClear();
    if (!OpenGLU()) return -1;
    s_gluUnitOpen = true;
    Fill(GLU_Application, kApplicationGLU, FromGLU);
    errClear();
    return 0;
}

void GLU_UnitDone(void) {
    if (!s_gluUnitOpen) return;
    s_gluUnitOpen = false;
    if (s_gluLib) SYS_DlClose(s_gluLib);
    s_gluLib = nullptr;
}

// ---- Extension lookup and check -------------------------------------------------------

void GL_SetPlatformLookup(void* (*lookup)(const char*), int (*hasContext)(void)) {
    s_platformLookup = lookup;
    s_platformHasContext = hasContext;
}

void* GL_GetProcAddress(const char* name) {
    // GLX's own functions stay GLX's: another platform's lookup would hand
    // back a stub for any name.
    if (s_platformLookup && name && std::strncmp(name, "glX", 3) != 0)
        return s_platformLookup(name);
    if (!s_getProc || !name) return nullptr;
    return reinterpret_cast<void*>(s_getProc(reinterpret_cast<const GLubyte*>(name)));
}

void GL_CheckExtensions(void) {
    GL_Table_t& gl = GL_Application;
    GL_Caps = GL_Caps_t{};
    const char* extensions =
        gl.pglGetString ? reinterpret_cast<const char*>(gl.pglGetString(GL_EXTENSIONS)) : nullptr;
    Line("[gl] --- check extensions:");
    for (const ExtensionCheck& check : kExtensionChecks) {
        const bool present = Contains(extensions, check.name);
        GL_Caps.*check.flag = present ? 1 : 0;
        Line(std::string("[gl] - ") + check.name + " : " + (present ? "" : "not ") + "available");
    }

    const char* renderer =
        gl.pglGetString ? reinterpret_cast<const char*>(gl.pglGetString(GL_RENDERER)) : nullptr;
    Line(std::string("[gl] - renderer: ") + (renderer ? renderer : ""));
    GLint maxSize = 0;
    if (gl.pglGetIntegerv) gl.pglGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    GL_Caps.max_texture_size = maxSize;
    Line("[gl] - Maximum texture size : " + std::to_string(maxSize));
    for (const ChipOverride& chip : kChipOverrides) {
        if (Contains(renderer, chip.match[0]) || Contains(renderer, chip.match[1])) {
            Line(chip.line);
            GL_Caps.max_texture_size = 1024;
        }
    }

    if (GL_Caps.texture_compression) {
        GLint n = 0;
        if (gl.pglGetIntegerv) gl.pglGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &n);
        if (n < 0) n = 0;
        std::string line = "[gl]   - supported DXTC modes (" + std::to_string(n) + "):";
        // The driver writes n entries; the block is sized generously for drivers
        // that write more than they announce.
        GLint* formats =
            n > 0 ? static_cast<GLint*>(SYS_MemGet(n * 16, "glInitExt: DDS Support")) : nullptr;
        if (formats && gl.pglGetIntegerv) {
            gl.pglGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats);
            for (GLint i = 0; i < n; ++i) {
                switch (formats[i]) {
                case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
                    line += " DXT1";
                    GL_Caps.dxt1 = 1;
                    break;
                case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
                    line += " DXT3";
                    GL_Caps.dxt3 = 1;
                    break;
                case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
                    line += " DXT5";
                    GL_Caps.dxt5 = 1;
                    break;
                default:
                    break;
                }
            }
        }
        SYS_MemFree(&formats);
        Line(line);
    } else {
        Line("[gl] DXTC : not available.");
    }

    Fill(GL_Application, kExtensionGL, GL_GetProcAddress);
    Fill(GL_Application, kApplicationLate, GL_GetProcAddress);
    Fill(GLX_Application, kExtensionGLX, GL_GetProcAddress);
    ResetSwapControl();
    FillMissing(GL_Framework, kFrameworkGL, GL_GetProcAddress);
}

// ---- GL error check --------------------------------------------------------------------

void GL_CheckErrors(void) {
    GL_Table_t& gl = GL_Application;
    if (!gl.pglGetError) return;
    // A lost context can report the same error for ever; a frame never has
    // more distinct errors than this.
    for (int guard = 0; guard < 64; ++guard) {
        const GLenum code = gl.pglGetError();
        if (code == GL_NO_ERROR) return;
        const GLubyte* text =
            GLU_Application.pgluErrorString ? GLU_Application.pgluErrorString(code) : nullptr;
        if (text)
            std::printf("GL_ERROR:%s\n", reinterpret_cast<const char*>(text));
        else
            std::printf("GL_ERROR:0x%04x\n", code);
    }
}

// ---- Swap control ---------------------------------------------------------------------

namespace {
enum SwapKind { SWAP_NONE, SWAP_EXT, SWAP_MESA, SWAP_SGI };

// The main loop applies the vsync setting every frame; what the display
// offers and what was last set are remembered, so a frame costs no more
// than two pointer compares.
struct SwapState {
    Display* display = nullptr; // the display `kind` was read for
    SwapKind kind = SWAP_NONE;
    GLXDrawable drawable = 0; // where `interval` was last set
    int interval = 0;
    bool set = false;
};
SwapState s_swap;

void ResetSwapControl() {
    s_swap = SwapState{};
}

// The GLX extension string decides: glXGetProcAddressARB answers for any
// name, even one the driver cannot serve.
SwapKind ReadSwapControl(Display* dpy) {
    GLX_Table_t& glx = GLX_Application;
    if (!glx.pglXQueryExtensionsString) return SWAP_NONE;
    const char* list = glx.pglXQueryExtensionsString(dpy, DefaultScreen(dpy));
    auto listed = [&](const char* name) {
        if (!list) return false;
        const size_t len = std::strlen(name);
        for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
            if ((p == list || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) return true;
        return false;
    };
    if (glx.pglXSwapIntervalEXT && glx.pglXGetCurrentDrawable && listed("GLX_EXT_swap_control"))
        return SWAP_EXT;
    if (glx.pglXSwapIntervalMESA && listed("GLX_MESA_swap_control")) return SWAP_MESA;
    if (glx.pglXSwapIntervalSGI && listed("GLX_SGI_swap_control")) return SWAP_SGI;
    return SWAP_NONE;
}

SwapKind SwapControl() {
    GLX_Table_t& glx = GLX_Application;
    Display* dpy = glx.pglXGetCurrentDisplay ? glx.pglXGetCurrentDisplay() : nullptr;
    if (!dpy) return SWAP_NONE;
    if (dpy != s_swap.display) {
        s_swap = SwapState{};
        s_swap.display = dpy;
        s_swap.kind = ReadSwapControl(dpy);
    }
    return s_swap.kind;
}
} // namespace

int GL_SwapIntervalAvailable(void) {
    return SwapControl() != SWAP_NONE ? 1 : 0;
}

int GL_SetSwapInterval(int interval) {
    GLX_Table_t& glx = GLX_Application;
    const SwapKind kind = SwapControl();
    if (kind == SWAP_NONE) return -1;
    const GLXDrawable drawable = glx.pglXGetCurrentDrawable ? glx.pglXGetCurrentDrawable() : 0;
    if (s_swap.set && s_swap.drawable == drawable && s_swap.interval == interval) return 0;
    int result = -1;
    switch (kind) {
    case SWAP_EXT:
        glx.pglXSwapIntervalEXT(s_swap.display, drawable, interval);
        result = 0;
        break;
    case SWAP_MESA:
        result = glx.pglXSwapIntervalMESA(static_cast<unsigned>(interval < 0 ? 0 : interval)) == 0
                     ? 0
                     : -1;
        break;
    case SWAP_SGI:
        // GLX_SGI_swap_control cannot switch synchronisation off.
        result = interval > 0 && glx.pglXSwapIntervalSGI(interval) == 0 ? 0 : -1;
        break;
    case SWAP_NONE:
        break;
    }
    if (result == 0) {
        s_swap.set = true;
        s_swap.drawable = drawable;
        s_swap.interval = interval;
    }
    return result;
}

// ---- Everything at once -----------------------------------------------------------------

int GL_LoadAll(void) {
    if (GL_FrameworkLoad() != 0 || GL_UnitInit() != 0) return -1;
    if (GLU_FrameworkLoad() != 0 || GLU_UnitInit() != 0) return -1;
    GLX_Table_t& glx = GLX_Application;
    if (glx.pglXGetCurrentContext == nullptr)
        glx.pglXGetCurrentContext =
            reinterpret_cast<GLXContext (*)()>(SYS_DlGetProc(s_glLib, "glXGetCurrentContext"));
    if ((s_platformHasContext && s_platformHasContext()) ||
        (glx.pglXGetCurrentContext && glx.pglXGetCurrentContext()))
        GL_CheckExtensions();
    errClear();
    return 0;
}
