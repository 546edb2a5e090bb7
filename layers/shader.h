// Shader programs: the demo's one GPU program, built at load time from a
// vertex and a fragment source read through the virtual file system, and the
// way the scenes draw with it.
//
// The program samples a 2D texture through the sampler uniform "EnvMap",
// which the scenes always point at texture unit 0: select the program, look
// the uniform up, bind the texture on unit 0, set the uniform, draw, and
// select program 0 again (ShaderProgramBegin / ShaderProgramEnd do the
// steps around the drawing).
#pragma once

// Builds the program from the two source files and stores the vertex shader,
// fragment shader and program handles. Compile and link problems are only
// logged (" - unable to compile vertex shader.", " - unable to compile pixel
// shader.", " - unable to link shader program."); a missing source file ends
// the program through the file system's "File not found: " path.
void LoadShaderProgram(unsigned int* vertexShader, unsigned int* fragmentShader,
                       unsigned int* program, const char* vertexFile, const char* fragmentFile);

// Selects the program, binds texture on unit 0 with 2D texturing on and
// points "EnvMap" at unit 0.
void ShaderProgramBegin(unsigned int program, unsigned int texture);
// Selects program 0 (fixed-function drawing) again.
void ShaderProgramEnd();
