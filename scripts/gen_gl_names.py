#!/usr/bin/env python3
"""Generates the GL binding's pointer tables and name lists from the system's
GL, GLU and GLX headers.

The binding reaches every OpenGL, GLU and GLX function through a pointer that
is filled at run time, so nothing links an OpenGL import library. The pointer
types and the names come straight from the headers the build compiles
against; this script reads them and writes:

  gl/gl_table.inc    GL_FN(ret, name, (params))   one line per GL function
  gl/glu_table.inc   GLU_FN(ret, name, (params))  one line per GLU function
  gl/glx_table.inc   GLX_FN(ret, name, (params))  the GLX functions that stand
                                                  in for the WGL entry points
  gl/gl_defines.h    #define name TABLE.pname     so code calls glClear(...)
  gl/glx_defines.h   the same for the GLX names
  gl/gl_lists.inc    the name lists each loader walks, in loading order

Which names belong to which table:
  framework GL table   core 1.1 to 2.0, then the extension functions grouped by
                       vendor suffix (ARB, EXT, APPLE, ATI, ATIX, HP, IBM,
                       INTEL, MESA, NV, PGI, SGI, SGIS, SGIX, SUN, SUNX, 3DFX)
  application GL table core 1.1 to 1.4 (imaging subset included) and the
                       GLX counterparts of the context functions
  extension table      the vendor-suffixed extension functions (INGR too)
                       and the GLX counterparts of the WGL extension rows
  framework GLU table  every GLU function of glu.h
  application GLU      the 45 functions the demo uses, in its order

Run from the repository root:  python3 scripts/gen_gl_names.py [include dir]
"""
import os
import re
import sys

INC = sys.argv[1] if len(sys.argv) > 1 else "/usr/include/GL"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "gl")

FRAMEWORK_VENDORS = ["ARB", "EXT", "APPLE", "ATI", "ATIX", "HP", "IBM", "INTEL", "MESA",
                     "NV", "PGI", "SGI", "SGIS", "SGIX", "SUN", "SUNX", "3DFX"]
# The extension table's group order.
EXTENSION_VENDORS = ["3DFX", "APPLE", "ARB", "ATI", "EXT", "HP", "IBM", "INGR", "INTEL",
                     "MESA", "NV", "PGI", "SGIS", "SGIX", "SGI", "SUNX", "SUN"]
CORE_GROUPS = ["GL_VERSION_1_1", "GL_VERSION_1_2", "GL_ARB_imaging", "GL_VERSION_1_3",
               "GL_VERSION_1_4", "GL_VERSION_1_5", "GL_VERSION_2_0"]
APP_CORE_GROUPS = CORE_GROUPS[:5]

# The application table's context functions, as GLX has them.
GLX_APP = ["glXGetProcAddressARB", "glXCopyContext", "glXCreateContext",
           "glXDestroyContext", "glXMakeCurrent"]
# GLX counterparts of the WGL rows of the extension table: current context and
# drawable, font bitmaps, swaps, extension strings, make-context-current,
# pbuffers, pixel-format (FBConfig) attributes, render texture, swap interval,
# video sync, memory allocation and the OML sync functions.
GLX_EXT = [
    "glXGetCurrentContext", "glXGetCurrentDrawable", "glXGetCurrentDisplay",
    "glXSwapBuffers", "glXUseXFont",
    "glXQueryExtensionsString", "glXMakeContextCurrent", "glXGetCurrentReadDrawable",
    "glXCreatePbuffer", "glXDestroyPbuffer", "glXQueryDrawable",
    "glXGetFBConfigs", "glXChooseFBConfig", "glXGetFBConfigAttrib",
    "glXBindTexImageARB", "glXReleaseTexImageARB", "glXDrawableAttribARB",
    "glXMakeCurrentReadSGI", "glXGetCurrentReadDrawableSGI",
    "glXCreateGLXPbufferSGIX", "glXDestroyGLXPbufferSGIX", "glXQueryGLXPbufferSGIX",
    "glXChooseFBConfigSGIX", "glXGetFBConfigAttribSGIX",
    "glXBindTexImageEXT", "glXReleaseTexImageEXT",
    "glXSwapIntervalEXT", "glXSwapIntervalMESA", "glXGetSwapIntervalMESA", "glXSwapIntervalSGI",
    "glXGetVideoSyncSGI", "glXWaitVideoSyncSGI",
    "glXAllocateMemoryNV", "glXFreeMemoryNV",
    "glXGetSyncValuesOML", "glXGetMscRateOML", "glXSwapBuffersMscOML",
    "glXWaitForMscOML", "glXWaitForSbcOML",
]
GLU_APP = [
    "gluLookAt", "gluOrtho2D", "gluPerspective", "gluPickMatrix", "gluProject",
    "gluUnProject", "gluErrorString", "gluScaleImage", "gluBuild1DMipmaps",
    "gluBuild2DMipmaps", "gluNewQuadric", "gluDeleteQuadric", "gluQuadricDrawStyle",
    "gluQuadricOrientation", "gluQuadricNormals", "gluQuadricTexture",
    "gluQuadricCallback", "gluCylinder", "gluSphere", "gluDisk", "gluPartialDisk",
    "gluBeginCurve", "gluBeginSurface", "gluBeginTrim", "gluDeleteNurbsRenderer",
    "gluEndCurve", "gluEndSurface", "gluEndTrim", "gluGetNurbsProperty",
    "gluLoadSamplingMatrices", "gluNewNurbsRenderer", "gluNurbsCallback",
    "gluNurbsCurve", "gluNurbsProperty", "gluNurbsSurface", "gluPwlCurve",
    "gluNewTess", "gluTessCallback", "gluDeleteTess", "gluBeginPolygon",
    "gluEndPolygon", "gluNextContour", "gluTessVertex", "gluGetString",
]

DECL = re.compile(
    r"(?:GLAPI|extern)?\s*((?:const\s+)?[A-Za-z_][A-Za-z0-9_]*(?:\s*\*)*)\s*"
    r"(?:GLAPIENTRY|APIENTRY)?\s*\b((?:glu|glX|gl)[A-Z0-9][A-Za-z0-9_]*)\s*\(([^;{}()]*)\)\s*;")
GROUP = re.compile(r"#ifndef\s+((?:GLX?|GLU)_[A-Za-z0-9_]+)")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def parse(path, default_group):
    """(name, ret, params, group) for every prototype of the header, in order."""
    text = strip_comments(open(path).read())
    groups = [(m.start(), m.group(1)) for m in GROUP.finditer(text)]
    found = []
    for m in DECL.finditer(text):
        ret = " ".join(m.group(1).split())
        if ret in ("return", "typedef") or "(" in ret:
            continue
        name = m.group(2)
        params = " ".join(m.group(3).split())
        group = default_group
        for pos, g in groups:
            if pos > m.start():
                break
            group = g
        found.append((name, ret, params, group))
    return found


def vendor_of(name):
    for v in sorted(set(FRAMEWORK_VENDORS + EXTENSION_VENDORS), key=len, reverse=True):
        if name.endswith(v) and len(name) > len(v) + 2:
            return v
    return None


def main():
    funcs = {}   # name -> (ret, params, group)
    order = []
    # glext.h decides the group of a name; gl.h adds the 1.1 core.
    for name, ret, params, group in parse(os.path.join(INC, "glext.h"), "GL_VERSION_1_1"):
        if name not in funcs:
            funcs[name] = (ret, params, group)
            order.append(name)
    for name, ret, params, group in parse(os.path.join(INC, "gl.h"), "GL_VERSION_1_1"):
        if name.startswith("glX") or name.startswith("glu"):
            continue
        if name not in funcs:
            # gl.h declares its extension functions after the core; only the core
            # part (before the first extension block) is taken as version 1.1.
            g = "GL_VERSION_1_1" if group in ("GL_VERSION_1_1",) or not group.startswith("GL_") \
                or group.startswith("GL_VERSION") else group
            funcs[name] = (ret, params, g)
            order.append(name)

    def core(groups):
        out = []
        for g in groups:
            names = sorted(n for n in order if funcs[n][2] == g and vendor_of(n) is None)
            out += names
        return out

    framework_core = core(CORE_GROUPS)
    app_core = core(APP_CORE_GROUPS)

    def vendor_names(vendors):
        out = []
        for v in vendors:
            out += [n for n in order if vendor_of(n) == v and n not in out]
        return out

    framework_ext = vendor_names(FRAMEWORK_VENDORS)
    ext_names = vendor_names(EXTENSION_VENDORS)
    gl_all = []
    seen = set()
    for n in framework_core + app_core + framework_ext + ext_names:
        if n not in seen:
            seen.add(n)
            gl_all.append(n)

    glu = {n: (r, p) for n, r, p, _ in parse(os.path.join(INC, "glu.h"), "GLU")}
    glu_all = sorted(glu)
    glu_app = [n for n in GLU_APP if n in glu]

    glx = {}
    for header in ("glx.h", "glxext.h"):
        for n, r, p, _ in parse(os.path.join(INC, header), "GLX"):
            if n.startswith("glX") and n not in glx:
                glx[n] = (r, p)
    glx["glXGetProcAddressARB"] = ("__GLXextFuncPtr", "const GLubyte *procName")
    glx_app = [n for n in GLX_APP if n in glx]
    glx_ext = [n for n in GLX_EXT if n in glx]
    glx_all = glx_app + [n for n in glx_ext if n not in glx_app]

    banner = "// Generated by scripts/gen_gl_names.py from the system's GL headers; do not edit.\n"

    def table(path, macro, names, source):
        with open(path, "w") as f:
            f.write(banner)
            for n in names:
                ret, params = source[n][0], source[n][1]
                f.write("%s(%s, %s, (%s))\n" % (macro, ret, n, params or "void"))

    table(os.path.join(OUT, "gl_table.inc"), "GL_FN", gl_all, funcs)
    table(os.path.join(OUT, "glu_table.inc"), "GLU_FN", glu_all, glu)
    table(os.path.join(OUT, "glx_table.inc"), "GLX_FN", glx_all, glx)

    with open(os.path.join(OUT, "gl_defines.h"), "w") as f:
        f.write(banner)
        f.write("// Maps every GL and GLU name onto its pointer in the table chosen by\n"
                "// GL_TABLE / GLU_TABLE (gl/gl.h).\n#pragma once\n")
        for n in gl_all:
            f.write("#define %s GL_TABLE.p%s\n" % (n, n))
        for n in glu_all:
            f.write("#define %s GLU_TABLE.p%s\n" % (n, n))

    with open(os.path.join(OUT, "glx_defines.h"), "w") as f:
        f.write(banner)
        f.write("// Maps the GLX names of the binding onto their pointers (gl/glx.h).\n#pragma once\n")
        for n in glx_all:
            f.write("#define %s GLX_TABLE.p%s\n" % (n, n))

    def lst(f, cname, tabletype, names):
        f.write("static const GL_Name_t %s[] = {\n" % cname)
        for n in names:
            f.write("    {\"%s\", offsetof(%s, p%s)},\n" % (n, tabletype, n))
        f.write("};\n")

    with open(os.path.join(OUT, "gl_lists.inc"), "w") as f:
        f.write(banner)
        f.write("// %d framework GL, %d application GL, %d extension, %d GLU, %d application GLU,\n"
                "// %d application GLX, %d extension GLX names.\n"
                % (len(framework_core) + len(framework_ext), len(app_core), len(ext_names),
                   len(glu_all), len(glu_app), len(glx_app), len(glx_ext)))
        lst(f, "kFrameworkGL", "GL_Table_t", framework_core + framework_ext)
        lst(f, "kApplicationGL", "GL_Table_t", app_core)
        lst(f, "kExtensionGL", "GL_Table_t", ext_names)
        lst(f, "kFrameworkGLU", "GLU_Table_t", glu_all)
        lst(f, "kApplicationGLU", "GLU_Table_t", glu_app)
        lst(f, "kApplicationGLX", "GLX_Table_t", glx_app)
        lst(f, "kExtensionGLX", "GLX_Table_t", glx_ext)
        # GL 1.2 to 1.4: names the application table looks up again once a
        # context is current (they are not exported by every library).
        lst(f, "kApplicationLate", "GL_Table_t", [n for n in app_core if funcs[n][2] != "GL_VERSION_1_1"])
    print("GL %d names (framework %d, application %d, extension %d), GLU %d/%d, GLX %d/%d" % (
        len(gl_all), len(framework_core) + len(framework_ext), len(app_core), len(ext_names),
        len(glu_all), len(glu_app), len(glx_app), len(glx_ext)))


if __name__ == "__main__":
    main()
