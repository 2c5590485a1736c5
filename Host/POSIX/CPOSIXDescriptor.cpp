/*
 * Repeats write until the whole length is taken, moving on by what each call took and retrying an
 * interrupted one; a length of 0 succeeds at once.
 */
#include "CPOSIXDescriptor.h"

#include <cerrno>
#include <unistd.h>

bool CPOSIXDescriptor::writeAll(int descriptor, const void* bytes, size_t length)
{
    const char* next = static_cast<const char*>(bytes);
    while (length > 0) {
        ssize_t count = ::write(descriptor, next, length);
        if ((count < 0) && (errno == EINTR))
            continue;
        if (count <= 0) {
            errno = (count == 0) ? ENOSPC : errno;
            return false;
        }
        next += count;
        length -= (size_t) count;
    }

    return true;
}
