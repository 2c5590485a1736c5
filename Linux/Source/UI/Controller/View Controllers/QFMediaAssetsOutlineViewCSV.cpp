// The asset list's comma-separated export.

#include "QFMediaAssetsOutlineView.h"

#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CText.h"

#include <QHeaderView>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr const char* kTemporaryName = ".tempSave";
constexpr size_t kBufferSize = 64 * 1024;
constexpr UInt16 kPermissionBits = 07777;

constexpr UInt64 kEveryByteOne = 0x0101010101010101ULL;
constexpr UInt64 kEveryByteHigh = 0x8080808080808080ULL;

// Whether any of the eight bytes of the word is the byte.
UInt64 sHasByte(UInt64 word, char byte)
{
    UInt64 differences = word ^ (kEveryByteOne * (unsigned char) byte);
    return (differences - kEveryByteOne) & ~differences & kEveryByteHigh;
}

bool sNeedsQuotes(char byte)
{
    return (byte == ',') || (byte == '"') || (byte == '\n') || (byte == '\r');
}

// Whether any of the bytes is a comma, a double quote or a line break. Bytes of multi-byte characters are never
// below 0x80: testing bytes is testing code units. Eight bytes at a time, as it runs for every byte written.
bool sNeedQuotes(const char* bytes, size_t count)
{
    size_t index = 0;
    for (; index + 8 <= count; index += 8) {
        UInt64 word;
        std::memcpy(&word, bytes + index, 8);
        if ((sHasByte(word, ',') | sHasByte(word, '"') | sHasByte(word, '\n') | sHasByte(word, '\r')) != 0)
            return true;
    }
    return std::any_of(bytes + index, bytes + count, sNeedsQuotes);
}

// The UTF-8 bytes of well-formed UTF-16 units (their count), nothing for a lone surrogate.
std::optional<size_t> sEncodeUTF8(const char16_t* units, UInt32 count, char* bytes)
{
    char* out = bytes;
    for (UInt32 index = 0; index < count; index++) {
        char32_t unit = units[index];
        if (unit < 0x80) {
            *out++ = (char) unit;
        } else if (unit < 0x800) {
            *out++ = (char) (0xC0 | (unit >> 6));
            *out++ = (char) (0x80 | (unit & 0x3F));
        } else if ((unit < 0xD800) || (unit > 0xDFFF)) {
            *out++ = (char) (0xE0 | (unit >> 12));
            *out++ = (char) (0x80 | ((unit >> 6) & 0x3F));
            *out++ = (char) (0x80 | (unit & 0x3F));
        } else if ((unit < 0xDC00) && (index + 1 < count) && (units[index + 1] >= 0xDC00) &&
                   (units[index + 1] <= 0xDFFF)) {
            char32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (units[++index] - 0xDC00);
            *out++ = (char) (0xF0 | (codePoint >> 18));
            *out++ = (char) (0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = (char) (0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = (char) (0x80 | (codePoint & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return (size_t) (out - bytes);
}

// The bytes of units that are all ASCII (their count).
size_t sNarrowASCII(const char16_t* units, UInt32 count, char* bytes)
{
    for (UInt32 index = 0; index < count; index++)
        bytes[index] = (char) units[index];
    return count;
}

// Fields gather into one buffer that goes to the file whenever it is full: the bytes are those of writing each
// field by itself, in far fewer writes. The buffer grows for a field larger than itself and is never cleared
// byte by byte: every byte is written before it is read.
class SCSVWriter {
public:
    explicit SCSVWriter(CFileX& file) : mFile(file) { grow(2 * kBufferSize); }

    SError getError() const { return mError; }

    void addField(const CString& text, bool isFirst)
    {
        if (!isFirst)
            addByte(',');
        const Host::CText* units = text.getOSString();
        if ((units == nullptr) || (units->getLength() == 0))
            return;
        UInt32 count = units->getLength();
        // A UTF-16 unit gives at most three UTF-8 bytes (a pair of them four).
        char* bytes = room(3 * (size_t) count);
        std::optional<size_t> length;
        if (units->isASCII())
            length = sNarrowASCII(units->getUnits(), count, bytes);
        else
            length = sEncodeUTF8(units->getUnits(), count, bytes);
        if (!length) {
            // A lone surrogate: the text's own conversion decides what is written.
            length = text.get(bytes, 3 * text.getLength(), false);
        }
        // Line breaks are quoted too: a record stays one line for every reader.
        if (sNeedQuotes(bytes, *length))
            quote(mLength, *length);
        else
            mLength += *length;
    }

    void endLine()
    {
        addByte('\n');
        if (mLength >= kBufferSize)
            flush();
    }

    void flush()
    {
        if ((mError == kNoError) && (mLength > 0))
            mError = mFile.write(mBytes.get(), mLength);
        mLength = 0;
    }

private:
    void addByte(char byte)
    {
        *room(1) = byte;
        mLength++;
    }

    // The place of count more bytes at the end.
    char* room(size_t count)
    {
        if (mLength + count > mCapacity)
            grow(std::max(2 * mCapacity, mLength + count));
        return mBytes.get() + mLength;
    }

    void grow(size_t capacity)
    {
        std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (mLength > 0)
            std::memcpy(bytes.get(), mBytes.get(), mLength);
        mBytes = std::move(bytes);
        mCapacity = capacity;
    }

    // The field of length bytes at start, between double quotes and with its own doubled, from the back so that
    // each byte moves once.
    void quote(size_t start, size_t length)
    {
        size_t quotes = (size_t) std::count(mBytes.get() + start, mBytes.get() + start + length, '"');
        room(length + quotes + 2);
        char* bytes = mBytes.get();
        size_t out = start + length + quotes + 2;
        bytes[--out] = '"';
        for (size_t in = start + length; in > start;) {
            char byte = bytes[--in];
            bytes[--out] = byte;
            if (byte == '"')
                bytes[--out] = '"';
        }
        bytes[--out] = '"';
        mLength = start + length + quotes + 2;
    }

    CFileX& mFile;
    std::unique_ptr<char[]> mBytes;
    size_t mLength = 0;
    size_t mCapacity = 0;
    SError mError = kNoError;
};

// The written temporary file takes the target's place, with an existing target's permission bits.
SError sReplace(const CFileX& target, CFileX& temporary)
{
    SError error = target.doesExist() ? temporary.setPermissions(target.getPermissions() & kPermissionBits) : kNoError;
    if (error == kNoError) {
        CFileX replaced(target);
        error = replaced.replaceContentsWith(temporary);
    }
    return error;
}

} // namespace

SError QFMediaAssetsOutlineView::exportAllMediaAssetsAsCSVToFile(const CFileX& file) const
{
    // The metadata columns in display order; the outline and bin columns hold no metadata.
    std::vector<const CMetadataItem*> items;
    for (int visual = 0; visual < header()->count(); visual++) {
        const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(header()->logicalIndex(visual));
        if ((column != nullptr) && (column->metadataItemViewInfo() != nullptr))
            items.push_back(&column->metadataItemViewInfo()->getMetadataItem());
    }

    CFileX temporary(file.getParentFolder(), file.getName() + CString(kTemporaryName), 0);
    // Mode 5 removes the file should it not be closed.
    SError error = temporary.open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;
    SCSVWriter writer(temporary);
    for (size_t index = 0; index < items.size(); index++)
        writer.addField(items[index]->getName(CMetadataItem::kNameStyleWithFamily), index == 0);
    writer.endLine();
    for (CMediaAsset* mediaAsset : mMediaAssets) {
        if (writer.getError() != kNoError)
            break;
        if (mediaAsset->getTypeID() != 'MeAs')
            continue;
        for (size_t index = 0; index < items.size(); index++)
            writer.addField(items[index]->getValueAsString(*mediaAsset, false), index == 0);
        writer.endLine();
    }
    writer.flush();
    error = writer.getError();
    if (error == kNoError)
        error = temporary.close();
    if (error == kNoError)
        error = sReplace(file, temporary);
    if (error != kNoError) {
        if (temporary.isOpen())
            temporary.close();
        temporary.remove();
    }
    return error;
}
