/*
 * Looks up each listed GL function by name and stores its pointer, stopping at the first that is
 * null.
 */
#include "engine/frontend/desktop/GlApi.h"

#include <SDL.h>

namespace engine::desktop {

bool GlApi::Load(const char** missing) {
#define VEYRA_GL_LOAD(type, name)                                     \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (name == nullptr) {                                            \
        if (missing != nullptr) *missing = "gl" #name;                \
        return false;                                                 \
    }
    // After a failure, earlier entries stay filled and later ones keep their old value.
    VEYRA_GL_FUNCTIONS(VEYRA_GL_LOAD)
#undef VEYRA_GL_LOAD
    return true;
}

} // namespace engine::desktop
