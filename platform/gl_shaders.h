#pragma once
// The renderer's GLSL programs. Internal to the renderer's implementation files (it pulls in
// GL); nothing outside them may include it.
#include <epoxy/gl.h>

#include <string>

namespace mk::gfx {

enum class Program { Mesh, Shadow, Ui };

// Compiles and links one of the renderer's programs; 0, with the reason in `error`, when the
// driver refuses it.
GLuint BuildProgram(Program which, std::string& error);

}  // namespace mk::gfx
