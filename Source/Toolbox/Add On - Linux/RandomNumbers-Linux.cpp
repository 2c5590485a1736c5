#include "RandomNumbers.h"

#include "Assertions.h"

#include <cerrno>
#include <sys/random.h>

namespace {

// Requests of up to 256 bytes are never cut short; they can only be interrupted while the system's generator is
// still being seeded at boot.
UInt32 sGetRandomNumber()
{
    UInt32 number;
    ssize_t count;
    while ((count = getrandom(&number, sizeof(number), 0)) != (ssize_t) sizeof(number))
        AssertFailUnless((count < 0) && (errno == EINTR));

    return number;
}

} // namespace

bool getRandomBool()
{
    return (sGetRandomNumber() % 2) == 0;
}

UInt32 getRandomUInt32(UInt32 minimum, UInt32 end)
{
    return (end == minimum) ? end : (minimum + (sGetRandomNumber() % (end - minimum)));
}

Float32 getRandomFloat32(Float32 minimum, Float32 end)
{
    Float32 span = end - minimum;
    if (!(span >= 1.0f))
        return minimum;
    UInt32 wholeSpan = (span < 4294967296.0f) ? (UInt32) span : 0xFFFFFFFF;

    return minimum + (Float32) (sGetRandomNumber() % wholeSpan);
}
