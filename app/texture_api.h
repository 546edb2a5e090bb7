// The calls the demo core makes into the texture cache and the shader
// loader. Their own headers are used when they are in the tree; otherwise
// the calls are declared here with the signatures the design gives them,
// so the core compiles on its own (the program itself is only built once
// both modules exist, see app/CMakeLists.txt).
#pragma once

#if __has_include("app/textures.h")
#include "app/textures.h"
#else
void InitTextures();
int LoadTexture(const char* name, int mode);
#endif

#if __has_include("layers/shader.h")
#include "layers/shader.h"
#else
void LoadShaderProgram(unsigned int* vertexShader, unsigned int* fragmentShader,
                       unsigned int* program, const char* vertexFile, const char* fragmentFile);
#endif
