// Shader program loader and the scenes' use of the program; see shader.h.
//
// Building runs once during asset loading: program object first, then the
// two shader objects; the fragment source is read before the vertex source
// (both whole, through the virtual file system, so a packed copy works like
// a loose one). Each object's information log is read after its compile and
// the program's after the link; any text there, warnings included, logs the
// matching line and the loading goes on, because a program that failed to
// build still leaves the show running on whatever the driver makes of it.
//
// The shader-object entry points come from the extension table; a driver
// without them builds nothing and says so in the log, and the handles stay 0
// so that selecting the program later selects fixed-function drawing.
#include "layers/shader.h"

#include <string>
#include <vector>

#include "base/sys.h"
#include "gl/gl.h"

namespace {

constexpr int kInfoLogSize = 2048;

// The whole file and a zero byte behind it (a lone zero byte when it cannot
// be read). A name no handler holds is reported to the error callback, which
// ends the program.
std::vector<char> ReadSource(const char* name) {
    int size = 0;
    char* data = (char*)SYS_FileReadWhole(name, SYS_FILE_READ, &size, "shader source");
    if (!data) return {0};
    std::vector<char> text(data, data + size + 1);
    SYS_MemFree(&data);
    return text;
}

// True when the object's information log holds any text.
bool HasInfoLog(GLhandleARB object, char* log) {
    GLsizei length = 0;
    log[0] = 0;
    glGetInfoLogARB(object, kInfoLogSize, &length, log);
    return length > 0 && log[0] != 0;
}

bool ShaderObjectsAvailable() {
    return glCreateProgramObjectARB && glCreateShaderObjectARB && glShaderSourceARB &&
           glCompileShaderARB && glGetInfoLogARB && glAttachObjectARB && glLinkProgramARB;
}

} // namespace

void LoadShaderProgram(unsigned int* vertexShader, unsigned int* fragmentShader,
                       unsigned int* program, const char* vertexFile, const char* fragmentFile) {
    char* log = (char*)PasMemGet(kInfoLogSize, "pchar");
    SYS_LogLine(
        (std::string(" - loading ") + vertexFile + " and " + fragmentFile + " shader.").c_str());
    *vertexShader = *fragmentShader = *program = 0;
    if (!log || !ShaderObjectsAvailable()) {
        SYS_LogLine(" - shader objects not available.");
        PasMemFree((void**)&log);
        return;
    }

    *program = glCreateProgramObjectARB();
    *vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    *fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);

    std::vector<char> fragmentSource = ReadSource(fragmentFile);
    std::vector<char> vertexSource = ReadSource(vertexFile);

    struct Stage {
        unsigned int object;
        const char* source;
        const char* failure;
    } stages[] = {{*vertexShader, vertexSource.data(), " - unable to compile vertex shader."},
                  {*fragmentShader, fragmentSource.data(), " - unable to compile pixel shader."}};
    for (const Stage& s : stages) {
        const GLcharARB* source = s.source;
        glShaderSourceARB(s.object, 1, &source, nullptr);
        glCompileShaderARB(s.object);
        if (HasInfoLog(s.object, log)) SYS_LogLine(s.failure);
    }

    glAttachObjectARB(*program, *vertexShader);
    glAttachObjectARB(*program, *fragmentShader);
    glLinkProgramARB(*program);
    if (HasInfoLog(*program, log)) SYS_LogLine(" - unable to link shader program.");
    PasMemFree((void**)&log);
}

void ShaderProgramBegin(unsigned int program, unsigned int texture) {
    if (!glUseProgramObjectARB) return;
    glUseProgramObjectARB(program);
    GLint location = glGetUniformLocationARB ? glGetUniformLocationARB(program, "EnvMap") : -1;
    if (glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (glUniform1iARB && location >= 0) glUniform1iARB(location, 0);
}

void ShaderProgramEnd() {
    if (glUseProgramObjectARB) glUseProgramObjectARB(0);
}
