// Off-screen GL contexts for the window manager, through EGL.
//
// A program that only draws into files (a capture, a frame written to a PNG)
// needs no screen. When no X display is set, or the program asks for it, the
// window manager draws such windows here instead: EGL on Mesa's surfaceless
// platform (EGL_MESA_platform_surfaceless), which needs neither an X server
// nor a GPU and renders with the same software rasterizer as a virtual X
// server does, so the pixels are the same.
//
// libEGL.so.1 is opened at run time, as libGL is: nothing links an EGL
// import library, and a machine without EGL simply has no off-screen path.
// A window becomes a pbuffer surface of the window's size with a
// compatibility-profile context; its configuration is asked for with the same
// request as a window on a display (colour, alpha, depth and stencil bits),
// relaxed step by step in the same order. A pbuffer has one colour buffer,
// which GL names GL_BACK, so code that reads the back buffer after drawing
// reads what it drew; presenting it does nothing.
//
// GL entry points still come from libGL.so.1: with the vendor-neutral
// dispatch (libglvnd) its functions call whichever context is current,
// whoever made it. Extension entry points are looked up with
// eglGetProcAddress, which the GL binding is told to use while an off-screen
// context is the current one.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "base/sys.h"
#include "gl/gl.h"
#include "wm/wm_internal.h"

namespace {

struct EglEntryPoints {
    PFNEGLGETPROCADDRESSPROC GetProcAddress;
    PFNEGLGETPLATFORMDISPLAYEXTPROC GetPlatformDisplayEXT;
    PFNEGLINITIALIZEPROC Initialize;
    PFNEGLTERMINATEPROC Terminate;
    PFNEGLQUERYSTRINGPROC QueryString;
    PFNEGLBINDAPIPROC BindAPI;
    PFNEGLCHOOSECONFIGPROC ChooseConfig;
    PFNEGLCREATEPBUFFERSURFACEPROC CreatePbufferSurface;
    PFNEGLDESTROYSURFACEPROC DestroySurface;
    PFNEGLCREATECONTEXTPROC CreateContext;
    PFNEGLDESTROYCONTEXTPROC DestroyContext;
    PFNEGLMAKECURRENTPROC MakeCurrent;
    PFNEGLGETCURRENTCONTEXTPROC GetCurrentContext;
    PFNEGLGETERRORPROC GetError;
};

// The module's EGL state: the library, its entry points and the display.
struct EglState {
    void* lib = nullptr;
    EglEntryPoints egl{};
    EGLDisplay display = EGL_NO_DISPLAY;
    char problem[256] = "";
};
EglState s_egl;

template <class F> void Find(F& pointer, const char* name) {
    pointer = reinterpret_cast<F>(dlsym(s_egl.lib, name));
}

int Fail(const char* problem) {
    std::snprintf(s_egl.problem, sizeof s_egl.problem, "%s", problem);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][egl]", " ! %s\n", problem);
    return 1;
}

bool Listed(const char* list, const char* name) {
    const size_t len = std::strlen(name);
    for (const char* p = list ? std::strstr(list, name) : nullptr; p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) return true;
    return false;
}

void* LookUp(const char* name) {
    return s_egl.egl.GetProcAddress ? reinterpret_cast<void*>(s_egl.egl.GetProcAddress(name))
                                    : nullptr;
}

int HasContext(void) {
    return s_egl.egl.GetCurrentContext && s_egl.egl.GetCurrentContext() != EGL_NO_CONTEXT ? 1 : 0;
}

EGLSurface SurfaceOf(WmWindow* window) {
    return reinterpret_cast<EGLSurface>(static_cast<uintptr_t>(window->dc));
}

// The first configuration that gives the request (with a pbuffer and desktop
// OpenGL), or null.
EGLConfig Choose(const WmPixelRequest& r) {
    const int red = r.colour_bits / 3, blue = r.colour_bits / 3, green = r.colour_bits - red - blue;
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 red,
                                 EGL_GREEN_SIZE,
                                 green,
                                 EGL_BLUE_SIZE,
                                 blue,
                                 EGL_ALPHA_SIZE,
                                 r.alpha_bits,
                                 EGL_DEPTH_SIZE,
                                 r.depth_bits,
                                 EGL_STENCIL_SIZE,
                                 r.stencil_bits,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!s_egl.egl.ChooseConfig(s_egl.display, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

} // namespace

int wmInitEGL(void) {
    s_egl.problem[0] = '\0';
    if (s_egl.display != EGL_NO_DISPLAY) return 0;
    if (!s_egl.lib) s_egl.lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!s_egl.lib) return Fail("libEGL.so.1 cannot be loaded");
    // Like the GL driver, EGL's stays mapped once loaded: its threads outlive
    // every context.
    if (void* pin = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) (void)pin;
    EglEntryPoints& e = s_egl.egl;
    Find(e.GetProcAddress, "eglGetProcAddress");
    Find(e.Initialize, "eglInitialize");
    Find(e.Terminate, "eglTerminate");
    Find(e.QueryString, "eglQueryString");
    Find(e.BindAPI, "eglBindAPI");
    Find(e.ChooseConfig, "eglChooseConfig");
    Find(e.CreatePbufferSurface, "eglCreatePbufferSurface");
    Find(e.DestroySurface, "eglDestroySurface");
    Find(e.CreateContext, "eglCreateContext");
    Find(e.DestroyContext, "eglDestroyContext");
    Find(e.MakeCurrent, "eglMakeCurrent");
    Find(e.GetCurrentContext, "eglGetCurrentContext");
    Find(e.GetError, "eglGetError");
    if (!e.GetProcAddress || !e.Initialize || !e.QueryString || !e.BindAPI || !e.ChooseConfig ||
        !e.CreatePbufferSurface || !e.CreateContext || !e.MakeCurrent)
        return Fail("libEGL.so.1 lacks the EGL 1.4 entry points");
    const char* clientExtensions = e.QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!Listed(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return Fail("EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)");
    e.GetPlatformDisplayEXT = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        e.GetProcAddress("eglGetPlatformDisplayEXT"));
    if (!e.GetPlatformDisplayEXT) return Fail("EGL lacks eglGetPlatformDisplayEXT");
    EGLDisplay display =
        e.GetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !e.Initialize(display, &major, &minor))
        return Fail("EGL's surfaceless platform cannot be initialised");
    if (!e.BindAPI(EGL_OPENGL_API)) {
        if (e.Terminate) e.Terminate(display);
        return Fail("EGL offers no desktop OpenGL");
    }
    s_egl.display = display;
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][egl]", "EGL %d.%d (%s), drawing off-screen\n", major, minor,
            e.QueryString(display, EGL_VENDOR));
    return 0;
}

void wmDoneEGL(void) {
    GL_SetPlatformLookup(nullptr, nullptr);
    if (s_egl.display != EGL_NO_DISPLAY && s_egl.egl.Terminate) s_egl.egl.Terminate(s_egl.display);
    s_egl.display = EGL_NO_DISPLAY;
}

const char* wmProblemEGL(void) {
    return s_egl.problem;
}

int wmContextCreateEGL(WmWindow* window) {
    if (s_egl.display == EGL_NO_DISPLAY) return Fail("EGL is not initialised");
    WmPixelRequest request = wm_PixelRequest(32);
    EGLConfig config = nullptr;
    for (int attempt = 0; attempt < 3 && !config; ++attempt) {
        if (attempt == 1) request.alpha_bits = 0;
        if (attempt == 2) request.depth_bits = 16;
        config = Choose(request);
    }
    if (!config) return Fail("EGL has no pbuffer configuration for desktop OpenGL");
    const EGLint size[] = {EGL_WIDTH, window->width > 0 ? window->width : 1, EGL_HEIGHT,
                           window->height > 0 ? window->height : 1, EGL_NONE};
    EGLSurface surface = s_egl.egl.CreatePbufferSurface(s_egl.display, config, size);
    if (surface == EGL_NO_SURFACE) return Fail("EGL cannot make a pbuffer of the window's size");
    EGLContext context = s_egl.egl.CreateContext(s_egl.display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        s_egl.egl.DestroySurface(s_egl.display, surface);
        return Fail("EGL cannot make a desktop OpenGL context");
    }
    if (!s_egl.egl.MakeCurrent(s_egl.display, surface, surface, context)) {
        s_egl.egl.DestroyContext(s_egl.display, context);
        s_egl.egl.DestroySurface(s_egl.display, surface);
        return Fail("EGL cannot make the off-screen context current");
    }
    window->pixel_format_descriptor = config;
    window->gl_context = context;
    window->dc = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(surface));
    GL_SetPlatformLookup(LookUp, HasContext);
    return 0;
}

void wmContextDestroyEGL(WmWindow* window) {
    if (!window->dc || s_egl.display == EGL_NO_DISPLAY) return;
    EGLContext context = static_cast<EGLContext>(window->gl_context);
    if (s_egl.egl.GetCurrentContext && s_egl.egl.GetCurrentContext() == context)
        s_egl.egl.MakeCurrent(s_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context && s_egl.egl.DestroyContext) s_egl.egl.DestroyContext(s_egl.display, context);
    if (s_egl.egl.DestroySurface) s_egl.egl.DestroySurface(s_egl.display, SurfaceOf(window));
    window->gl_context = nullptr;
    window->dc = 0;
}

void wmMakeCurrentEGL(WmWindow* window) {
    if (window->dc && window->gl_context && s_egl.display != EGL_NO_DISPLAY)
        s_egl.egl.MakeCurrent(s_egl.display, SurfaceOf(window), SurfaceOf(window),
                              static_cast<EGLContext>(window->gl_context));
}
