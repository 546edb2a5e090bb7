// GLX side of the GL binding: the GLX functions that stand in for the WGL
// entry points of the original platform (context functions of the application table,
// swap control, pbuffers, FBConfig attributes, OML sync ...), as pointers
// filled by GL_UnitInit and GL_CheckExtensions.
//
// Kept out of gl/gl.h because it drags in Xlib and its macros (None, Bool,
// Status ...); only code that really deals with GLX includes it. Calls look
// like the ordinary GLX functions: glXSwapIntervalEXT(dpy, drawable, 1); the
// pointer itself is GLX_Application.pglXSwapIntervalEXT.
#pragma once

#include "gl/gl.h"

#include <GL/glx.h>

typedef struct GLX_Table_s {
#define GLX_FN(ret, name, params) ret(*p##name) params;
#include "gl/glx_table.inc"
#undef GLX_FN
} GLX_Table_t;

extern GL_BINDING_HIDDEN GLX_Table_t GLX_Application;

#define GLX_TABLE GLX_Application

#ifndef GL_BINDING_NO_NAMES
#include "gl/glx_defines.h"
#endif
