#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/services/PictureDecoder.h"

namespace engine {

struct QrCodeStyle {
    // Pixels per module: a phone camera reads a code of 6+ pixels per module from a screen.
    int modulePixels = 8;
    // Light modules around the code; readers need at least 4.
    int quietZoneModules = 4;
};

// Text to a QR code picture (black modules on white, opaque RGBA, rows top to bottom), at error
// correction level M. The text is never logged: it may carry a session key.
class QrCodeEncoder {
public:
    explicit QrCodeEncoder(QrCodeStyle style = {});

    // Fails (nullopt with the reason in `error`) for an empty text, one too long for a QR code,
    // or a style with no module size.
    std::optional<DecodedPicture> Encode(std::string_view text, std::string* error) const;
    const QrCodeStyle& Style() const { return _style; }

private:
    QrCodeStyle _style;
};

} // namespace engine
