/*
 * Turns a string into a square RGBA picture of a QR code. Encode checks the text and the style,
 * has libqrencode build the grid of modules, then paints each dark module as a block of black
 * pixels on a white buffer. A failure returns before the picture is made and leaves its reason in
 * the error string, if the caller gave one.
 */
#include "engine/services/QrCodeEncoder.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace engine {

namespace {

struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

} // namespace

QrCodeEncoder::QrCodeEncoder(QrCodeStyle style) : _style(style) {}

std::optional<DecodedPicture> QrCodeEncoder::Encode(std::string_view text, std::string* error) const {
    if (text.empty()) {
        SetError(error, "nothing to encode");
        return std::nullopt;
    }
    if (_style.modulePixels < 1 || _style.modulePixels > 64 || _style.quietZoneModules < 0 ||
        _style.quietZoneModules > 64) {
        SetError(error, "module size or quiet zone out of range");
        return std::nullopt;
    }
    // The 8-bit mode takes the bytes as they are; a string_view need not end in a zero.
    const std::string bytes(text);
    // errno is the only source for the reason below, so it is cleared first: a value left by an
    // earlier call could otherwise pass for this one's.
    errno = 0;
    std::unique_ptr<QRcode, QrCodeDeleter> code(QRcode_encodeData(
        static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M));
    if (!code) {
        SetError(error, errno == ERANGE ? "text too long for a QR code"
                                        : std::string("QR encoding failed: ") + std::strerror(errno ? errno : EINVAL));
        return std::nullopt;
    }
    const int modules = code->width;
    // The quiet zone counts on both sides: 21 modules in the default style give (21 + 2 * 4) * 8 =
    // 232 pixels.
    const int side = (modules + 2 * _style.quietZoneModules) * _style.modulePixels;
    DecodedPicture picture;
    picture.width = side;
    picture.height = side;
    // 255 in all four bytes is opaque white, so light modules and the quiet zone need no drawing
    // and the loops below leave alpha alone.
    picture.rgba.assign(static_cast<size_t>(side) * side * 4, 255);
    for (int my = 0; my < modules; ++my) {
        for (int mx = 0; mx < modules; ++mx) {
            // Bit 0 of each module byte says dark.
            if ((code->data[my * modules + mx] & 1) == 0) continue;
            const int x0 = (mx + _style.quietZoneModules) * _style.modulePixels;
            const int y0 = (my + _style.quietZoneModules) * _style.modulePixels;
            for (int y = y0; y < y0 + _style.modulePixels; ++y) {
                uint8_t* row = picture.rgba.data() + (static_cast<size_t>(y) * side + x0) * 4;
                for (int x = 0; x < _style.modulePixels; ++x) {
                    row[x * 4 + 0] = 0;
                    row[x * 4 + 1] = 0;
                    row[x * 4 + 2] = 0;
                }
            }
        }
    }
    return picture;
}

} // namespace engine
