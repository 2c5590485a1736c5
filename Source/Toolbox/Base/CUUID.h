// The 16-byte UUID value, in the byte order of its text form. Its internals never change, so copies always agree.

#pragma once

#include "CEquatable.h"

#include <array>

class CData;
class CString;
struct CUUIDInternals;

class CUUID : public CHashable {
public:
    using Bytes = std::array<UInt8, 16>;

    // A new random UUID.
    CUUID();
    explicit CUUID(const UInt8 bytes[16]);
    explicit CUUID(const CData& data);
    // Text other than 36 characters long gives a new random UUID.
    explicit CUUID(const CString& text);
    CUUID(const CUUID& other);
    ~CUUID() override;

    CUUID& operator=(const CUUID& other);

    // Lower-case hexadecimal, grouped 8-4-4-4-12.
    CString getString() const;
    CString getBase64String() const;
    CData getData() const;
    Bytes getBytes() const;

    bool operator==(const CEquatable& other) const override;
    bool operator==(const CUUID& other) const;
    void hashInto(CHasher& hasher) const override;

    // Constant-initialized, so other units may use it during static initialisation.
    static const CUUID mNull;

private:
    struct SNull {};
    constexpr CUUID(SNull) : mInternals(nullptr) {}

    // Null for the UUID of 16 zero bytes.
    CUUIDInternals* mInternals;
};
