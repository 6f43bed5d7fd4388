#pragma once

#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/services/PictureDecoder.h"

namespace engine {

// A decoded picture (rows top to bottom) as a texture (rows bottom to top); none for an empty picture. With a
// maxSide, a larger picture is scaled down (area average, aspect kept) to fit in maxSide x maxSide.
std::shared_ptr<Texture> MakeTexture(const DecodedPicture& picture, std::string name, int maxSide = 0);

} // namespace engine
