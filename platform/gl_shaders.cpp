// The GLSL programs of the renderer: lit instanced meshes, their flat shadows and the UI's
// textured quads.
#include "platform/gl_shaders.h"

namespace mk::gfx {

namespace {

// The model matrix arrives per instance as four columns, and the normal matrix separately as
// three, since under uneven scaling normals need a different matrix from positions. The #version
// line must come first in the source, so it follows the opening bracket directly.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in float iLit;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
out float vLit;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vColor = iColor;
    vLit = iLit;
}
)";

// Interpolation shortens normals, hence the normalize; uToLight must already have unit length.
// With uAmbient 0.4 the sky part is 0.4 facing up, 0.34 sideways and 0.28 facing down. vLit blends
// from the plain colour at 0 to the lit one at 1, and alpha passes through unchanged.
const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec4 vColor;
in float vLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uAmbient;
out vec4 outColor;
void main() {
    vec3 n = normalize(vNormal);
    float direct = max(dot(n, uToLight), 0.0);
    // Surfaces facing up get a little more of the sky than those facing down.
    float sky = uAmbient * (0.85 + 0.15 * n.y);
    vec3 lit = vColor.rgb * (sky + (1.0 - uAmbient) * direct * uLightColor);
    outColor = vec4(mix(vColor.rgb, lit, vLit), vColor.a);
}
)";

// Uses the mesh shader's locations for position and model columns, so both can read the same
// attribute layout. uFlatten acts after the model matrix, and so on world positions.
const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uViewProjection;
uniform mat4 uFlatten;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProjection * uFlatten * model * vec4(aPosition, 1.0);
}
)";

const char* kShadowFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uShadowColor;
out vec4 outColor;
void main() { outColor = uShadowColor; }
)";

// Positions share the units of uTargetSize, with 0 at the left and bottom edges: x = 600 on a
// target 800 wide gives 0.75 * 2 - 1 = 0.5.
const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// The vertex colour tints the texture; a white texel shows that colour as it is.
const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv) * vColor; }
)";

// Returns 0, which is no valid shader name, on failure and writes error only then. The driver's
// log is cut to fit the buffer.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting attached shaders only marks them: they are freed together with the program, so
    // nothing is left to release when linking succeeds or fails.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

// The caller owns the returned program. A result of 0 means failure, with the reason in error; on
// success error is left untouched.
GLuint BuildProgram(Program which, std::string& error) {
    switch (which) {
        case Program::Mesh: return Link(kMeshVertex, kMeshFragment, error);
        case Program::Shadow: return Link(kShadowVertex, kShadowFragment, error);
        case Program::Ui: return Link(kUiVertex, kUiFragment, error);
    }
    // Reached when which holds a value outside the cases above.
    error = "no such program";
    return 0;
}

}  // namespace mk::gfx
