// The byte-buffer value: shared, reference-counted bytes that are copied only when a shared buffer is changed.
// A buffer may also refer to bytes its creator keeps alive; those are never freed by the buffer.

#pragma once

#include "TOptional.h"

#include <memory>

class CString;
struct CDataInternals;

class CData {
public:
    constexpr CData() : mInternals(nullptr) {}
    // Zero-filled.
    explicit CData(UInt32 size);
    // Without copy the buffer refers to the caller's bytes; null bytes give zero-filled storage of the size.
    CData(const void* bytes, UInt32 size, bool copy = true);
    // Refers to bytes the owner keeps alive, held until the last buffer sharing them goes: bytes handed over
    // between holders without a copy. They are read only: any change copies them first.
    CData(std::shared_ptr<const void> owner, const void* bytes, UInt32 size);
    explicit CData(UInt8 value);
    // The bytes that base64 text stands for; the text must be one unbroken run.
    explicit CData(const CString& base64);
    CData(const CData& other);
    ~CData();
    // Zero-filled, or none when the storage cannot be had now (where the constructors take the fatal path): for
    // sizes that outside data asks for.
    static TOptional<CData> createZeroFilled(UInt32 size);

    CData& operator=(const CData& other);

    UInt32 getSize() const;
    bool isEmpty() const { return getSize() == 0; }
    // Null when empty.
    const void* getBytePtr() const;
    void* getMutableBytePtr();

    // Added bytes are undefined: callers fill them.
    void setSize(UInt32 size);
    // Room for the size without moving the bytes again, for a buffer filled piece by piece to a known size.
    void reserve(UInt32 capacity);
    // Returns the start of the bytes, not of the added ones.
    void* extendBy(UInt32 count);
    // Without a count, everything from the offset to the end.
    void copyBytes(void* destination, UInt32 offset = 0, const TOptional<UInt32>& count = TOptional<UInt32>()) const;
    void appendBytes(const void* bytes, UInt32 count);
    CData& appendData(const CData& other);
    void replaceBytes(UInt32 position, UInt32 count, const void* bytes, UInt32 newCount);

    bool operator==(const CData& other) const;
    CData operator+(const CData& other) const;

    // Standard base64; wrapping breaks lines after 72 characters and ends the text with a line feed.
    CString getBase64String(bool wrap = false) const;

    // Constant-initialized, so other units may use it during static initialisation.
    static const CData mEmpty;
    static const CData mZeroByte;

private:
    CDataInternals& prepareForWrite();
    void resize(UInt32 size, bool withSpareCapacity);

    // Null for a buffer without storage.
    CDataInternals* mInternals;
};
