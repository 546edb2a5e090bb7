// GLX contexts for the window manager's windows.
//
// libGL.so.1 is opened at run time through SYS_DlOpen (the GL binding gets
// the same handle); the handful of GLX and GL entry points the window manager
// itself needs are kept here, apart from the binding's tables, so a window
// can be made before any table is loaded.
//
// A window's GL configuration is chosen before its X window exists, because
// the configuration's visual decides the window's pixel layout: double
// buffered RGBA, 24 colour bits and 8 alpha bits on a desktop of more than
// 16 bits per pixel (the desktop's own bits and no alpha otherwise), 24 depth
// bits, no stencil. glXChooseFBConfig returns the matching configurations
// best first; one whose visual has the screen's own depth is preferred so
// that a compositor never treats the window as translucent. When nothing
// matches, the request is relaxed step by step (alpha, then depth).
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstring>

#include "base/sys.h"
#define GL_BINDING_NO_NAMES
#include "gl/gl.h"
#include "wm/x11_internal.h"

namespace {

struct GlxEntryPoints {
    GLXFBConfig* (*ChooseFBConfig)(Display*, int, const int*, int*);
    XVisualInfo* (*GetVisualFromFBConfig)(Display*, GLXFBConfig);
    int (*GetFBConfigAttrib)(Display*, GLXFBConfig, int, int*);
    GLXContext (*CreateNewContext)(Display*, GLXFBConfig, int, GLXContext, Bool);
    Bool (*MakeCurrent)(Display*, GLXDrawable, GLXContext);
    void (*DestroyContext)(Display*, GLXContext);
    void (*SwapBuffers)(Display*, GLXDrawable);
    GLXContext (*GetCurrentContext)(void);
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
    const GLubyte* (*GetString)(GLenum);
    void (*GetIntegerv)(GLenum, GLint*);
};

void* s_lib = nullptr;
GlxEntryPoints s_glx;

template <class F> void Find(F& pointer, const char* name) {
    pointer = reinterpret_cast<F>(SYS_DlGetProc(s_lib, name));
}

const char* Text(GLenum name) {
    const GLubyte* text = s_glx.GetString ? s_glx.GetString(name) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

int Integer(GLenum name) {
    GLint value = 0;
    if (s_glx.GetIntegerv) s_glx.GetIntegerv(name, &value);
    return value;
}

void Attributes(const WmPixelRequest& r, int* out) {
    const int red = r.colour_bits / 3, blue = r.colour_bits / 3, green = r.colour_bits - red - blue;
    const int list[] = {GLX_X_RENDERABLE,
                        True,
                        GLX_DRAWABLE_TYPE,
                        GLX_WINDOW_BIT,
                        GLX_RENDER_TYPE,
                        GLX_RGBA_BIT,
                        GLX_DOUBLEBUFFER,
                        r.double_buffer ? True : False,
                        GLX_RED_SIZE,
                        red,
                        GLX_GREEN_SIZE,
                        green,
                        GLX_BLUE_SIZE,
                        blue,
                        GLX_ALPHA_SIZE,
                        r.alpha_bits,
                        GLX_DEPTH_SIZE,
                        r.depth_bits,
                        GLX_STENCIL_SIZE,
                        r.stencil_bits,
                        None};
    std::memcpy(out, list, sizeof list);
}

} // namespace

int wmInitGLX(void) {
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "loading %s ...\n", GL_GetLibraryName());
    s_lib = SYS_DlOpen(GL_GetLibraryName());
    if (!s_lib) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "... failed.\n");
        return 1;
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "... loaded.\n");
    // The driver stays mapped for good once loaded (see the GL binding):
    // wmDoneGLX releases our handle, never the code under live driver threads.
    if (void* pin = dlopen(GL_GetLibraryName(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) (void)pin;
    Find(s_glx.ChooseFBConfig, "glXChooseFBConfig");
    Find(s_glx.GetVisualFromFBConfig, "glXGetVisualFromFBConfig");
    Find(s_glx.GetFBConfigAttrib, "glXGetFBConfigAttrib");
    Find(s_glx.CreateNewContext, "glXCreateNewContext");
    Find(s_glx.MakeCurrent, "glXMakeCurrent");
    Find(s_glx.DestroyContext, "glXDestroyContext");
    Find(s_glx.SwapBuffers, "glXSwapBuffers");
    Find(s_glx.GetCurrentContext, "glXGetCurrentContext");
    Find(s_glx.Viewport, "glViewport");
    Find(s_glx.GetString, "glGetString");
    Find(s_glx.GetIntegerv, "glGetIntegerv");
    // A library without the GLX 1.3 entry points cannot make our windows.
    if (!s_glx.ChooseFBConfig || !s_glx.GetVisualFromFBConfig || !s_glx.CreateNewContext ||
        !s_glx.MakeCurrent) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "... GLX 1.3 entry points missing.\n");
        return 1;
    }
    return 0;
}

void wmDoneGLX(void) {
    if (s_lib) SYS_DlClose(s_lib);
    s_lib = nullptr;
    std::memset(&s_glx, 0, sizeof s_glx);
}

int wmChooseConfigGLX(WmWindow* window) {
    Display* dpy = wmDisplayX11();
    X11Window* p = wmPlatformX11(window);
    if (!dpy || !p || !s_glx.ChooseFBConfig) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "error in choose pixel format.\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    const int bits = wm_Desktop().bits ? wm_Desktop().bits : DefaultDepth(dpy, screen);
    WmPixelRequest request = wm_PixelRequest(bits);

    GLXFBConfig chosen = nullptr;
    XVisualInfo* visual = nullptr;
    for (int attempt = 0; attempt < 3 && !visual; ++attempt) {
        if (attempt == 1) request.alpha_bits = 0;
        if (attempt == 2) request.depth_bits = 16;
        int attributes[32];
        Attributes(request, attributes);
        int count = 0;
        GLXFBConfig* configs = s_glx.ChooseFBConfig(dpy, screen, attributes, &count);
        for (int pass = 0; pass < 2 && !visual; ++pass) {
            for (int i = 0; configs && i < count; ++i) {
                XVisualInfo* vi = s_glx.GetVisualFromFBConfig(dpy, configs[i]);
                if (!vi) continue;
                if (pass == 1 || vi->depth == DefaultDepth(dpy, screen)) {
                    chosen = configs[i];
                    visual = vi;
                    break;
                }
                XFree(vi);
            }
        }
        if (configs) XFree(configs);
    }
    if (!visual) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "error in choose pixel format.\n");
        return 1;
    }
    if (p->visual) XFree(p->visual);
    p->visual = visual;
    window->pixel_format_descriptor = chosen;
    int id = 0;
    if (s_glx.GetFBConfigAttrib) s_glx.GetFBConfigAttrib(dpy, chosen, GLX_FBCONFIG_ID, &id);
    window->pixel_format = id;
    return 0;
}

int wmContextCreateGLX(WmWindow* window) {
    Display* dpy = wmDisplayX11();
    if (!dpy || !window->hwnd || !window->pixel_format_descriptor) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "error in pixel format setting.\n");
        return 1;
    }
    wmTrapBeginX11();
    GLXContext context =
        s_glx.CreateNewContext(dpy, static_cast<GLXFBConfig>(window->pixel_format_descriptor),
                               GLX_RGBA_TYPE, nullptr, True);
    if (wmTrapEndX11() != 0 || !context) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "error in GL context creating.\n");
        return 1;
    }
    window->gl_context = context;
    window->dc = window->hwnd;
    wmTrapBeginX11();
    const Bool current = s_glx.MakeCurrent(dpy, window->dc, context);
    if (wmTrapEndX11() != 0 || !current) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][gl]", "error in context switching.\n");
        return 1;
    }
    return 0;
}

void wmContextDestroyGLX(WmWindow* window) {
    Display* dpy = wmDisplayX11();
    if (!window->dc) return;
    if (dpy && window->gl_context) {
        GLXContext context = static_cast<GLXContext>(window->gl_context);
        if (s_glx.GetCurrentContext && s_glx.GetCurrentContext() == context && s_glx.MakeCurrent)
            s_glx.MakeCurrent(dpy, None, nullptr);
        if (s_glx.DestroyContext) s_glx.DestroyContext(dpy, context);
    }
    window->gl_context = nullptr;
    window->dc = 0;
}

void wmSwapBuffersGLX(WmWindow* window) {
    Display* dpy = wmDisplayX11();
    if (dpy && window->dc && s_glx.SwapBuffers) s_glx.SwapBuffers(dpy, window->dc);
}

void wmMakeCurrentGLX(WmWindow* window) {
    Display* dpy = wmDisplayX11();
    if (dpy && window->dc && window->gl_context && s_glx.MakeCurrent)
        s_glx.MakeCurrent(dpy, window->dc, static_cast<GLXContext>(window->gl_context));
}

void wmLogContextGLX(void) {
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_VENDOR: %s\n", Text(GL_VENDOR));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_RENDERER: %s\n", Text(GL_RENDERER));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_VERSION: %s\n", Text(GL_VERSION));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_SHADING_LANGUAGE_VERSION: %s\n",
            Text(GL_SHADING_LANGUAGE_VERSION));
    // A log entry holds 4095 characters; a longer extension list would lose
    // its line end and swallow the next line, so it is cut to fit.
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_EXTENSIONS: %.3900s\n", Text(GL_EXTENSIONS));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_TEXTURE_UNITS: %d\n",
            Integer(GL_MAX_TEXTURE_UNITS));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_VERTEX_ATTRIBS_ARB: %d\n",
            Integer(GL_MAX_VERTEX_ATTRIBS_ARB));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_VERTEX_UNIFORM_COMPONENTS_ARB: %d\n",
            Integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS_ARB));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB: %d\n",
            Integer(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_VARYING_FLOATS_ARB: %d\n",
            Integer(GL_MAX_VARYING_FLOATS_ARB));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_TEXTURE_IMAGE_UNITS_ARB: %d\n",
            Integer(GL_MAX_TEXTURE_IMAGE_UNITS_ARB));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_TEXTURE_COORDS_ARB: %d\n",
            Integer(GL_MAX_TEXTURE_COORDS_ARB));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB: %d\n",
            Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB));
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - GL_MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB: %d\n",
            Integer(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB));
}
