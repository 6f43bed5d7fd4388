/*
 * Turns untrusted PNG bytes into RGBA pixels through libpng's two-step simplified reader. Decode()
 * checks the signature, lets libpng parse the header, tests the claimed dimensions against the
 * limits and the input's length, and only then allocates and reads the pixels. A failure yields no
 * picture and, when the caller passed an error string, a reason in it.
 */
#include "engine/services/PictureDecoder.h"

#include <png.h>

namespace engine {

static void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::optional<DecodedPicture> PictureDecoder::Decode(std::string_view bytes, std::string* error) const {
    static const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof PNG_SIGNATURE ||
        bytes.compare(0, 8, std::string_view(reinterpret_cast<const char*>(PNG_SIGNATURE), 8)) != 0) {
        SetError(error, "picture is not a PNG");
        return std::nullopt;
    }
    // libpng's simplified reader keeps its error jumps inside libpng.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Fills in width, height and the libpng state; the pixels wait for png_image_finish_read().
    // From here each early return must free that state.
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        SetError(error, std::string("corrupt PNG: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the byte
    // limit.
    const uint64_t pixels = static_cast<uint64_t>(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || image.width > static_cast<uint32_t>(_limits.maxWidth) ||
        image.height > static_cast<uint32_t>(_limits.maxHeight) || pixels * 4 > _limits.maxDecodedBytes) {
        SetError(error, "PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                            " is larger than allowed (" + std::to_string(_limits.maxWidth) + "x" +
                            std::to_string(_limits.maxHeight) + ", " + std::to_string(_limits.maxDecodedBytes) +
                            " bytes)");
        png_image_free(&image);
        return std::nullopt;
    }
    // Deflate packs at most ~1032 bytes into one, and a 1-bit pixel grows 32-fold to RGBA: a
    // header claiming more pixels than its bytes can carry is refused before any allocation.
    if (pixels * 4 > static_cast<uint64_t>(bytes.size()) * 33024u + 4096u) {
        SetError(error, "PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                            " claims more pixels than its " + std::to_string(bytes.size()) + " bytes can hold");
        png_image_free(&image);
        return std::nullopt;
    }
    // Must precede PNG_IMAGE_SIZE, which derives the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    DecodedPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. libpng releases its own state here, so the
    // success path needs no png_image_free().
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
        SetError(error, std::string("corrupt PNG: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

} // namespace engine
