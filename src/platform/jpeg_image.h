#pragma once
// JPEG pictures through libjpeg (turbo), without Qt's image plugins.
// QImage comes from QtGui: svplatform users link Qt6::Gui (svgui does).

#include <QtCore/QByteArray>
#include <QtGui/QImage>

namespace sv::platform {

// Largest width or height decodeJpeg accepts; a larger header is treated as damage.
inline constexpr int MaxJpegSide = 8192;

// Decodes a JPEG file held in memory into an RGB image. Damaged, truncated or
// unsupported data (a warning from the decoder counts as damage) gives a null
// image; it never ends the program.
QImage decodeJpeg(const QByteArray& data);
QImage decodeJpeg(const unsigned char* data, std::size_t size);

// Encodes `image` as a baseline JPEG of the given quality (1..100).
// Gives an empty array when the image is null or the encoder fails.
QByteArray encodeJpeg(const QImage& image, int quality = 85);

} // namespace sv::platform
