// What the stand-ins that write files through their own descriptors share.

#pragma once

#include <cstddef>

class CPOSIXDescriptor {
public:
    // The kernel may write less than asked or be interrupted: this goes on until all is written. False with errno
    // set, ENOSPC when the device takes nothing more.
    static bool writeAll(int descriptor, const void* bytes, size_t length);
};
