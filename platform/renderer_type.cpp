// The renderer's own type: its destructor is the key function, so the type's virtual table and
// run-time type go with the engine layer, where headless code that only names a renderer finds
// them; the drawing itself is in renderer.cpp, in the media module.
#include "platform/renderer.h"

namespace mk {

Renderer::~Renderer() = default;

}  // namespace mk
