/*
 * Turns two shader bodies into a linked program: buildProgram sends each through compile, which
 * asks shaderSource for the text with the context's prelude in front. A failure at either stage or
 * at the link returns 0 with the driver's log in `error`, after deleting the objects made so far.
 */
#include "app/render/Gl.h"

#include <cstring>

namespace gfx {

namespace {

GLuint compile(GLenum stage, const char* body, std::string& error) {
    // Held in a local because `src` points into it until glShaderSource has copied the text.
    const std::string text = shaderSource(body);
    const char* src = text.c_str();
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool contextIsEs() {
#if defined(__EMSCRIPTEN__)
    return true;
#else
    // glGetString gives null when it fails; that counts as desktop GL.
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v && (std::strstr(v, "OpenGL ES") || std::strstr(v, "WebGL"));
#endif
}

std::string shaderSource(const char* body) {
    // A #version line must precede other code, so the body goes after it.
    std::string s =
        contextIsEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    return s + body;
}

GLuint buildProgram(const char* vertexBody, const char* fragmentBody, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexBody, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked here and goes away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace gfx
