#pragma once
// The GL layer every front end shares: OpenGL 3.3 core on the desktop, OpenGL ES 3.0 /
// WebGL2 in a browser. Code above it uses only what both accept (no polygon modes, quads,
// unranged buffer mapping or client-side arrays), and its shaders are written once: the
// prelude below is the only text that differs between the two languages. No window
// system here; a front end makes a context current before using anything of this folder.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <string>

namespace gfx {

// Whether the current context speaks OpenGL ES (a browser's WebGL2 always does).
bool contextIsEs();
// `body` (shader source without a #version line) as the current context compiles it:
// "#version 330 core", or "#version 300 es" with default precisions.
std::string shaderSource(const char* body);
// A linked program from the two bodies; 0 with `error` set (the stage and the driver's log).
GLuint buildProgram(const char* vertexBody, const char* fragmentBody, std::string& error);

}  // namespace gfx
