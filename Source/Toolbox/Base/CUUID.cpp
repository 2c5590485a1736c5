/*
 * Makes, parses, formats and compares 16-byte UUIDs. A CUUID holds a pointer to a counted block of
 * bytes that copies share, and a null pointer stands for 16 zero bytes. The readers go through
 * getBytes, which hides that difference, so formatting, comparing and hashing work from values and
 * not from pointers.
 */
#include "CUUID.h"

#include "CData.h"
#include "CString.h"
#include "TReferenceCountable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

namespace {

constexpr UInt32 kTextLength = 36;
// Where the two-digit pieces of the text form start; the "-" between the groups is not looked at.
constexpr UInt32 kPiecePositions[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// Version 4 (random) UUIDs, as the platform generator makes them.
CUUID::Bytes sMakeRandomBytes()
{
    CUUID::Bytes bytes;
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from what is filled; other errors fail the assertion.
        ssize_t count = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        AssertFailIf((count < 0) && (errno != EINTR));
        if (count > 0)
            filled += (size_t) count;
    }
    // The high four bits of byte 6 become the version, and the top two bits of byte 8 become the
    // variant 10: 0xAB turns into 0x4B and 0xFF into 0xBF.
    bytes[6] = (UInt8) ((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (UInt8) ((bytes[8] & 0x3F) | 0x80);

    return bytes;
}

// Each piece reads as strtoul reads it in base 16, so a piece that does not start with a digit gives 0.
CUUID::Bytes sParseBytes(const CString& text)
{
    CUUID::Bytes bytes;
    for (size_t i = 0; i < bytes.size(); i++) {
        char piece[3] = {0, 0, 0};
        for (UInt32 j = 0; j < 2; j++) {
            UInt32 character = text.getCharacterAtIndex(kPiecePositions[i] + j);
            // A character outside ASCII becomes "?", which ends the number in strtoul instead of
            // being cut to some other character. The third char stays 0 as the terminator.
            piece[j] = (character < 0x80) ? (char) character : '?';
        }
        bytes[i] = (UInt8) std::strtoul(piece, nullptr, 16);
    }

    return bytes;
}

} // namespace

struct CUUIDInternals : public TReferenceCountable<CUUIDInternals> {
    CUUIDInternals(const CUUID::Bytes& bytes) : mBytes(bytes) {}
    CUUIDInternals(const CData& data) : mBytes(sMakeRandomBytes())
    {
        // The size must be checked before the copy, since mBytes has room for exactly 16 bytes.
        // The random bytes are just a starting value that the copy replaces.
        AssertFailUnless(data.getSize() == mBytes.size());
        data.copyBytes(mBytes.data());
    }

    CUUID::Bytes mBytes;
};

constinit const CUUID CUUID::mNull(SNull{});

CUUID::CUUID() : mInternals(new CUUIDInternals(sMakeRandomBytes()))
{
}

CUUID::CUUID(const UInt8 bytes[16]) : mInternals(nullptr)
{
    // The parameter is a plain pointer despite its [16], so the caller must provide 16 readable
    // bytes.
    AssertNotNil(bytes);

    Bytes copy;
    std::memcpy(copy.data(), bytes, copy.size());
    mInternals = new CUUIDInternals(copy);
}

CUUID::CUUID(const CData& data) : mInternals(new CUUIDInternals(data))
{
}

// Only the length chooses between parsing and random bytes. Text of 36 characters with bad digits
// is still parsed, and its unreadable pieces become 0.
CUUID::CUUID(const CString& text) :
        mInternals(new CUUIDInternals((text.getLength() == kTextLength) ? sParseBytes(text) : sMakeRandomBytes()))
{
}

CUUID::CUUID(const CUUID& other) :
        CHashable(other), mInternals(retainInternals(other.mInternals))
{
}

CUUID::~CUUID()
{
    releaseInternals(mInternals);
}

CUUID& CUUID::operator=(const CUUID& other)
{
    assignInternals(mInternals, other.mInternals);

    return *this;
}

CString CUUID::getString() const
{
    Bytes b = getBytes();

    return CString::make("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
            b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

CString CUUID::getBase64String() const
{
    Bytes bytes = getBytes();

    return CData(bytes.data(), (UInt32) bytes.size(), false).getBase64String(false);
}

CData CUUID::getData() const
{
    Bytes bytes = getBytes();

    return CData(bytes.data(), (UInt32) bytes.size(), true);
}

CUUID::Bytes CUUID::getBytes() const
{
    return (mInternals != nullptr) ? mInternals->mBytes : Bytes{};
}

bool CUUID::operator==(const CEquatable& other) const
{
    const CUUID* uuid = dynamic_cast<const CUUID*>(&other);

    // An object of another class is unequal. The second comparison picks the CUUID overload, so
    // this does not call itself.
    return (uuid != nullptr) && (*this == *uuid);
}

bool CUUID::operator==(const CUUID& other) const
{
    // By value: a UUID parsed from zeros equals mNull although its pointer is not null.
    return getBytes() == other.getBytes();
}

void CUUID::hashInto(CHasher& hasher) const
{
    // Hashing a text made from the bytes gives equal UUIDs equal hashes, whichever block they
    // hold.
    getBase64String().hashInto(hasher);
}
