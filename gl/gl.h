// GL binding: every OpenGL and GLU function through a pointer filled at run
// time, the extension check and its capability record, and the GL error check.
//
// Nothing links an OpenGL import library. libGL.so.1 and libGLU.so.1 are
// opened with SYS_DlOpen and every name is looked up, so a machine without a
// GL driver still starts far enough to say so. Code calls OpenGL by its
// ordinary names (glClear(...), gluOrtho2D(...), glGenBuffersARB(...)) and may
// test any of them for null (if (glGenBuffersARB) ...): each name is a macro
// for a member of a pointer table, the name with a "p" in front
// (GL_Application.pglClear), which is also how code reaches one table
// explicitly or aims a pointer elsewhere. The tables are plain records with
// hidden visibility and names of their own, so libGLU never binds its
// internal GL calls to our data.
//
// There are two sets of tables:
//   - the framework's (GL_Framework, GLU_Framework), filled by GL_FrameworkLoad
//     from wmInit and by GLU_FrameworkLoad, used by the framework modules that
//     define VARLINGS_GL_FRAMEWORK before including this header;
//   - the application's (GL_Application, GLU_Application), the default for
//     every other file: core 1.1-1.4 by GL_UnitInit (start slot 2), GLU by
//     GLU_UnitInit (slot 3), and the extension functions by GL_CheckExtensions
//     once the demo window's context is current.
// Both sets point into the same libraries; loading a table again overwrites
// every pointer, and a name the driver does not have stays null.
//
// Tests and tools that just want working GL call GL_LoadAll() after making a
// context current; benchmarks call GL_StubAll() to aim every pointer at a
// function of the same signature that does nothing.
#pragma once

#include <stddef.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#define GL_BINDING_HIDDEN __attribute__((visibility("hidden")))

// ---- Pointer tables ----------------------------------------------------------

typedef struct GL_Table_s {
#define GL_FN(ret, name, params) ret(APIENTRY* p##name) params;
#include "gl/gl_table.inc"
#undef GL_FN
} GL_Table_t;

typedef struct GLU_Table_s {
#define GLU_FN(ret, name, params) ret(GLAPIENTRY* p##name) params;
#include "gl/glu_table.inc"
#undef GLU_FN
} GLU_Table_t;

extern GL_BINDING_HIDDEN GL_Table_t GL_Framework;
extern GL_BINDING_HIDDEN GL_Table_t GL_Application;
extern GL_BINDING_HIDDEN GLU_Table_t GLU_Framework;
extern GL_BINDING_HIDDEN GLU_Table_t GLU_Application;

#ifdef VARLINGS_GL_FRAMEWORK
#define GL_TABLE GL_Framework
#define GLU_TABLE GLU_Framework
#else
#define GL_TABLE GL_Application
#define GLU_TABLE GLU_Application
#endif

// ---- Capability record ---------------------------------------------------------

// Filled by GL_CheckExtensions. Each flag is 1 when the driver's extension
// string names the extension (plain substring test), else 0.
typedef struct GL_Caps_s {
    unsigned char compiled_vertex_array; // GL_EXT_compiled_vertex_array
    unsigned char cube_map;              // GL_EXT_texture_cube_map
    unsigned char texture_compression;   // GL_EXT_texture_compression_s3tc (gates the DXT query)
    unsigned char multitexture;          // GL_ARB_multitexture
    unsigned char texture_env_combine;   // GL_ARB_texture_env_combine
    unsigned char texture_env_dot3;      // GL_ARB_texture_env_dot3
    unsigned char dxt1, dxt3, dxt5;      // listed among GL_COMPRESSED_TEXTURE_FORMATS
    unsigned char anisotropic;           // GL_EXT_texture_filter_anisotropic
    unsigned char multisample;           // GL_ARB_multisample
    unsigned char shaders;               // GL_ARB_fragment_shader
    unsigned char vertex_shader;         // GL_ARB_vertex_shader
    int max_texture_size;                // GL_MAX_TEXTURE_SIZE, 1024 on a few weak chips
} GL_Caps_t;

extern GL_BINDING_HIDDEN GL_Caps_t GL_Caps;

// ---- Libraries -----------------------------------------------------------------

#define GL_LIBRARY_NAME "libGL.so.1"
#define GLU_LIBRARY_NAME "libGLU.so.1"

// Replaces the library names the loaders open (null keeps the current one);
// lets a test stand in for a machine without GL or GLU.
void GL_SetLibraryNames(const char* gl, const char* glu);
// The names in use (the window manager opens the same libGL).
const char* GL_GetLibraryName(void);
const char* GLU_GetLibraryName(void);

// ---- Loaders -------------------------------------------------------------------

// Framework GL table ("[gl_stub]"): 0, or -1 when libGL cannot be opened (the
// last error is then the library loader's).
int GL_FrameworkLoad(void);
// Framework GLU table ("[glu_stub]"): 0 or -1 as above.
int GLU_FrameworkLoad(void);

// Application GL unit (start slot 2): opens libGL and fills the core 1.1-1.4
// and GLX context entries of the application table; 0, or -1 when the library
// is missing (the caller shows "OpenGL lib not found.").
int GL_UnitInit(void);
// Closes the library if this unit opened it; the pointers are left as they are.
void GL_UnitDone(void);
// Application GLU unit (slot 3): 0, or -1 when libGLU is missing.
int GLU_UnitInit(void);
void GLU_UnitDone(void);

// Extension lookup: glXGetProcAddressARB of the name, null when not found or
// when libGL is not open.
void* GL_GetProcAddress(const char* name);
// While a context that GLX did not make is in use (the window manager's
// off-screen windows), extensions are looked up with `lookup` and
// `hasContext` tells whether one is current; null for both goes back to GLX.
void GL_SetPlatformLookup(void* (*lookup)(const char*), int (*hasContext)(void));

// The extension check: logs "[gl] --- check extensions:" and one line per
// extension, fills GL_Caps and the extension table (and the 1.2-1.4 names of
// the application table). Needs a current context.
void GL_CheckExtensions(void);

// Drains the GL error queue; one "GL_ERROR:<text>" line on standard output per
// pending error. Writes nothing when no error is pending.
void GL_CheckErrors(void);

// Swap control through GLX_EXT_swap_control or GLX_MESA_swap_control (the
// counterparts of wglSwapIntervalEXT); valid after GL_CheckExtensions.
// 1 when one of them was found.
int GL_SwapIntervalAvailable(void);
// Sets the swap interval of the current drawable; 0, or -1 when unavailable.
int GL_SetSwapInterval(int interval);

// Everything at once for tests and tools: framework and application GL and
// GLU tables, and, when a context is current, the extension table. 0 or -1.
int GL_LoadAll(void);
// Aims every pointer of every table at a do-nothing function of the same
// signature (glGetString gives "", others 0). For benchmarks of GL-calling code.
void GL_StubAll(void);

// ---- Ordinary names ------------------------------------------------------------

// A file that declares GL functions itself can opt out of the macros.
#ifndef GL_BINDING_NO_NAMES
#include "gl/gl_defines.h"
#endif
