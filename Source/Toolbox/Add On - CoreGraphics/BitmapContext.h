// Drawing contexts over bitmap pixels: 8 bits per component, device RGB, premultiplied alpha last for RGBA8888
// and first for ARGB8888, no alpha for RGB888 and RGB565. RGBA4444 and RGBA5551 have none.

#pragma once

#include "CBitmap.h"
#include "GraphicsTypes.h"

namespace Host {
class CDrawingContext;
}

TOptional<Host::EPixelLayout> getBitmapPixelLayout(EPixelFormat format);

// Null for a format without a context; the caller deletes it.
Host::CDrawingContext* createBitmapContext(void* pixels, const TSize<SInt32>& size, UInt32 bytesPerRow,
                                           EPixelFormat format);
