// Do-nothing stand-ins for every pointer of the binding, for benchmarks that
// measure the CPU side of GL-calling code without a driver.
//
// One function template per signature: the compiler derives it from each
// pointer's own type, so a stand-in always matches the function it replaces.
// Functions returning a string give "" so that callers can print or scan
// the result; every other result is zero.
#define GL_BINDING_NO_NAMES
#include <type_traits>

#include "gl/glx.h"

namespace {
template <class F> struct Noop;

template <class R, class... A> struct Noop<R (*)(A...)> {
    static R Call(A...) {
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_same_v<R, const GLubyte*>)
            return reinterpret_cast<const GLubyte*>("");
        else if constexpr (std::is_same_v<R, const char*>)
            return "";
        else
            return R{};
    }
};

template <class F> void Aim(F& pointer) {
    pointer = &Noop<F>::Call;
}
} // namespace

void GL_StubAll(void) {
#define GL_FN(ret, name, params)                                                                   \
    Aim(GL_Framework.p##name);                                                                     \
    Aim(GL_Application.p##name);
#include "gl/gl_table.inc"
#undef GL_FN
#define GLU_FN(ret, name, params)                                                                  \
    Aim(GLU_Framework.p##name);                                                                    \
    Aim(GLU_Application.p##name);
#include "gl/glu_table.inc"
#undef GLU_FN
#define GLX_FN(ret, name, params) Aim(GLX_Application.p##name);
#include "gl/glx_table.inc"
#undef GLX_FN
}
