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
#include <optional>
#include <string>

namespace {

constexpr const char* kTemporaryName = ".tempSave";
constexpr size_t kBufferSize = 64 * 1024;
constexpr UInt16 kPermissionBits = 07777;

bool sNeedsQuotes(char byte)
{
    // Bytes of multi-byte characters are never below 0x80: testing bytes is testing code units.
    return (byte == ',') || (byte == '"') || (byte == '\n') || (byte == '\r');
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

// Fields gather into one buffer that goes to the file whenever it is full: the bytes are those of writing each
// field by itself, in far fewer writes.
class SCSVWriter {
public:
    explicit SCSVWriter(CFileX& file) : mFile(file) { mBuffer.reserve(2 * kBufferSize); }

    SError getError() const { return mError; }

    void addField(const CString& text, bool isFirst)
    {
        if (!isFirst)
            mBuffer += ',';
        const Host::CText* units = text.getOSString();
        if ((units == nullptr) || (units->getLength() == 0))
            return;
        size_t start = mBuffer.size();
        // A UTF-16 unit gives at most three UTF-8 bytes (a pair of them four).
        mBuffer.resize(start + 3 * (size_t) units->getLength());
        std::optional<size_t> length = sEncodeUTF8(units->getUnits(), units->getLength(), mBuffer.data() + start);
        if (!length) {
            // A lone surrogate: the text's own conversion decides what is written.
            UInt32 capacity = 3 * text.getLength();
            length = text.get(mBuffer.data() + start, capacity, false);
        }
        mBuffer.resize(start + *length);
        bool needsQuotes = std::any_of(mBuffer.begin() + (std::ptrdiff_t) start, mBuffer.end(), sNeedsQuotes);
        // Line breaks are quoted too: a record stays one line for every reader.
        if (needsQuotes)
            quoteFrom(start);
    }

    void endLine()
    {
        mBuffer += '\n';
        if (mBuffer.size() >= kBufferSize)
            flush();
    }

    void flush()
    {
        if ((mError == kNoError) && !mBuffer.empty())
            mError = mFile.write(mBuffer.data(), mBuffer.size());
        mBuffer.clear();
    }

private:
    void quoteFrom(size_t start)
    {
        std::string quoted = "\"";
        for (size_t index = start; index < mBuffer.size(); index++) {
            if (mBuffer[index] == '"')
                quoted += '"';
            quoted += mBuffer[index];
        }
        quoted += '"';
        mBuffer.replace(start, std::string::npos, quoted);
    }

    CFileX& mFile;
    std::string mBuffer;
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
