/*
 * Writes and reads PNG files as tightly packed 8-bit RGBA pixels through libpng. When libpng
 * fails, the error handler stores the message and jumps back to the setjmp of the helper that is
 * running, which returns false. Write and Read then destroy the libpng structures and build the
 * error text. The helpers do the work that may jump, while their callers own the file, the buffers
 * and the structures, so a jump skips no destructor.
 */
#include "engine/frontend/desktop/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace engine::desktop {

namespace {

// Closes the file on every way out of Write and Read; unique_ptr does not call it for a null
// pointer.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; the message goes to the buffer given as its error pointer.
struct PngError {
    char message[256] = {};
};

// libpng requires that an error handler does not return, hence the jump. The text is copied first,
// cut to 255 characters if longer.
void OnPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    if (error != nullptr) std::snprintf(error->message, sizeof(error->message), "%s", message);
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// The parts that may longjmp hold no objects with destructors.
bool EncodeRows(png_structp png, png_infop info, std::FILE* file, const RgbaImage* image) {
    // setjmp gives 0 when first called and non-zero after a jump. Each helper sets its own,
    // because jumping into a function that has already returned is undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->height; ++y) {
        // The cast comes before the multiplications, so the offset is computed in size_t and
        // cannot overflow an int.
        png_write_row(png, image->pixels.data() + static_cast<size_t>(y) * image->width * 4);
    }
    png_write_end(png, nullptr);
    return true;
}

// Leaves the stream just before the pixel data. DecodeRows must go on with the same structures
// while the file is still open.
bool ReadHeader(png_structp png, png_infop info, std::FILE* file, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

bool DecodeRows(png_structp png, png_infop info, png_bytep* rows, size_t expectedRowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Turns palette images into RGB, widens grey of under 8 bits and makes a transparency chunk
    // into alpha. With the next three calls, the various PNG formats end up as four bytes a pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha where the image has none.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transformations to info, so the row size checked next is that of the converted
    // rows.
    png_read_update_info(png, info);
    // The caller's rows have exactly the expected length, so a different layout must stop here,
    // before libpng writes into them. png_error jumps to the setjmp above.
    if (png_get_rowbytes(png, info) != expectedRowBytes) png_error(png, "unsupported PNG layout");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool PngFile::Write(const std::string& path, const RgbaImage& image, std::string* error) {
    std::string local;
    std::string& err = error != nullptr ? *error : local;
    // EncodeRows trusts the width and height for its offsets, so the buffer must match exactly: a
    // 2 x 3 image needs 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        err = "bad picture size";
        return false;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        err = "cannot open " + path + " for writing";
        return false;
    }
    PngError pngError;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool ok = info != nullptr && EncodeRows(png, info, file.get(), &image);
    // Accepts null pointers, so it also covers a failed creation of either structure.
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        err = "cannot write " + path + (pngError.message[0] != '\0' ? std::string(": ") + pngError.message : "");
        return false;
    }
    // Buffered data may fail to reach the disk just now, for instance when it is full, and
    // FileCloser ignores the result of fclose.
    if (std::fflush(file.get()) != 0) {
        err = "cannot write " + path;
        return false;
    }
    return true;
}

bool PngFile::Read(const std::string& path, RgbaImage* image, std::string* error, std::int64_t maxPixels) {
    std::string local;
    std::string& err = error != nullptr ? *error : local;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        err = "cannot open " + path;
        return false;
    }
    PngError pngError;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    png_uint_32 width = 0, height = 0;
    if (info == nullptr || !ReadHeader(png, info, file.get(), &width, &height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        err = "not a PNG file: " + path;
        return false;
    }
    // Checked before the pixel buffer is allocated, as the header alone decides its size. The
    // product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32.
    if (width == 0 || height == 0 || static_cast<std::int64_t>(width) * height > maxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        err = "picture too large: " + path;
        return false;
    }
    // Decoding goes into a local image, so the caller's image stays unchanged on failure.
    RgbaImage out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.resize(static_cast<size_t>(width) * height * 4);
    // The row pointers lead into out.pixels, which must not be resized until decoding is done.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.pixels.data() + static_cast<size_t>(y) * width * 4;
    const bool ok = DecodeRows(png, info, rows.data(), static_cast<size_t>(width) * 4);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        err = "cannot read " + path + (pngError.message[0] != '\0' ? std::string(": ") + pngError.message : "");
        return false;
    }
    *image = std::move(out);
    return true;
}

} // namespace engine::desktop
