// Small pictures written with the libraries themselves, so the decoders meet files they did not write.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ImageFixtures {

enum EJPEGKind {
    kJPEGColor,
    kJPEGGray,
    // Inks stored inverted, with an Adobe marker, as Adobe's writers do.
    kJPEGCMYK,
    // An Exif APP1 segment instead of the JFIF one.
    kJPEGExif,
};

// Pixels hold 3 bytes (colour, Exif), 1 (gray) or 4 (CMYK) per pixel.
std::vector<uint8_t> makeJPEG(EJPEGKind kind, int width, int height, const std::vector<uint8_t>& pixels);

struct SPNG {
    int mColorType;
    int mBitDepth;
    int mWidth;
    int mHeight;
    // Packed rows as the format stores them (16-bit samples big-endian).
    std::vector<uint8_t> mRows;
    // RGB triples.
    std::vector<uint8_t> mPalette;
    // Palette alphas, or the transparent sample values.
    std::vector<uint8_t> mTransparency;
};

std::vector<uint8_t> makePNG(const SPNG& picture);
// The header of an 8-bit picture of the colour type that claims the size, up to its first (short) data chunk.
std::vector<uint8_t> makePNGHeader(int colorType, int width, int height);

// A 1 × 1 gray JPEG whose frame header claims the size.
std::vector<uint8_t> makeJPEGHeader(int width, int height);

} // namespace ImageFixtures
