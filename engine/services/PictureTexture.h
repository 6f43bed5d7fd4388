#pragma once

#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/services/PictureDecoder.h"

namespace engine {

// A decoded picture (rows top to bottom) as a texture (rows bottom to top); none for an empty picture.
std::shared_ptr<Texture> MakeTexture(const DecodedPicture& picture, std::string name);

} // namespace engine
