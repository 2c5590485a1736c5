#include "CTableRowReader.h"

#include "CArray.h"
#include "CFileX.h"
#include "CText.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UInt64 kChunkSize = 64 * 1024;

using SByteCells = std::vector<std::string>;

bool sIsLineEnd(char byte)
{
    return (byte == '\r') || (byte == '\n');
}

// Comma-separated cells as RFC 4180 has them, taken a byte at a time so that a reader can tell whether a line end
// ends the row. A NUL ends the row's text.
class SCommaCells {
public:
    void add(const std::string& bytes)
    {
        for (char byte : bytes)
            add(byte);
    }
    bool isInQuotedCell() const { return (mState == kQuoted) && !mIsCut; }
    // The last cell is left out when empty.
    SByteCells finish()
    {
        if (!mCell.empty())
            mCells.push_back(mCell);
        return mCells;
    }

private:
    enum EState { kCellStart, kUnquoted, kQuoted, kQuoteInQuoted };

    void add(char byte)
    {
        mIsCut = mIsCut || (byte == '\0');
        if (mIsCut)
            return;
        if (mState == kQuoted) {
            if (byte == '"')
                mState = kQuoteInQuoted;
            else
                mCell += byte;
            return;
        }
        if ((mState == kQuoteInQuoted) && (byte == '"')) {
            mCell += byte;
            mState = kQuoted;
            return;
        }
        if ((mState == kCellStart) && (byte == '"')) {
            mState = kQuoted;
            return;
        }
        // Text after a closing quote joins the cell, as spreadsheets read it.
        mState = kUnquoted;
        if (byte == ',') {
            mCells.push_back(mCell);
            mCell.clear();
            mState = kCellStart;
        } else
            mCell += byte;
    }

    SByteCells mCells;
    std::string mCell;
    EState mState = kCellStart;
    bool mIsCut = false;
};

void sDetect(const std::string& line, UInt32& fileType)
{
    if (fileType == CTableRowReader::kFileTypeDetect)
        fileType = (line.substr(0, line.find('\0')).find('\t') != std::string::npos) ?
                CTableRowReader::kFileTypeTab : CTableRowReader::kFileTypeComma;
}

SByteCells sSplit(const std::string& row, UInt32 fileType)
{
    if (fileType == CTableRowReader::kFileTypeComma) {
        SCommaCells cells;
        cells.add(row);
        return cells.finish();
    }
    if (fileType != CTableRowReader::kFileTypeTab)
        return SByteCells();

    SByteCells cells;
    std::string text = row.substr(0, row.find('\0'));
    for (size_t start = 0;;) {
        size_t end = text.find('\t', start);
        cells.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return cells;
        start = end + 1;
    }
}

// One encoding for the whole row, as a spreadsheet saves a whole table in one.
TArray<CString> sDecode(const SByteCells& cells)
{
    TNArray<CString> fields;
    for (Host::ETextEncoding encoding : {Host::kTextEncodingUTF8, Host::kTextEncodingISOLatin1}) {
        fields.removeAll();
        for (const std::string& cell : cells) {
            const Host::CText* text = cell.empty() ? nullptr :
                    Host::CText::createWithBytes(cell.data(), cell.size(), encoding);
            if (!cell.empty() && (text == nullptr))
                break;
            fields.add((text != nullptr) ? CString(text) : CString());
            if (text != nullptr)
                text->release();
        }
        if (fields.getCount() == cells.size())
            break;
    }

    return fields;
}

} // namespace

CTableRowReader::CTableRowReader(CFileX& file, SError notUTF8Error) :
    mBytes(file, file.getPos()), mPosition(file.getPos()), mNotUTF8Error(notUTF8Error)
{
}

CTableRowReader::CTableRowReader(const UInt8* bytes, UInt64 size, SError notUTF8Error) :
    mBytes(bytes, size, CString()), mPosition(0), mNotUTF8Error(notUTF8Error)
{
}

TArray<CString> CTableRowReader::readRow(UInt32& fileType, SError& error)
{
    error = mIsAtStart ? checkStartOfTable() : kNoError;
    if (mIsRefused)
        error = mNotUTF8Error;

    // A table may begin with empty lines; later ones go with the line end before them.
    std::string line, lineEnd;
    while ((error == kNoError) && line.empty())
        error = readLine(line, lineEnd);
    if (error != kNoError)
        return TArray<CString>();

    sDetect(line, fileType);
    if (fileType != kFileTypeComma)
        return sDecode(sSplit(line, fileType));

    SCommaCells cells;
    cells.add(line);
    if (!cells.isInQuotedCell() || mHasUnclosedQuote)
        return sDecode(cells.finish());

    // A quote that the table never closes stays on its line, so that a stray one cannot swallow the rows after it;
    // once one was found, every later row keeps to its line, so the table is read to its end only once.
    SCommaCells firstLine = cells;
    UInt64 nextLine = mPosition - (mBuffer.size() - mBufferPos);
    while (cells.isInQuotedCell()) {
        cells.add(lineEnd);
        error = readLine(line, lineEnd);
        if (error != kNoError)
            break;
        cells.add(line);
    }
    if (error == kNoError)
        return sDecode(cells.finish());

    mHasUnclosedQuote = true;
    mBuffer.clear();
    mBufferPos = 0;
    mPosition = nextLine;
    error = kNoError;

    return sDecode(firstLine.finish());
}

TArray<CString> CTableRowReader::split(const CString& row, UInt32& fileType)
{
    std::string bytes = row.getCString().getBytes();
    sDetect(bytes, fileType);

    return sDecode(sSplit(bytes, fileType));
}

TOptional<UInt16> CTableRowReader::getUInt16(const CString& field)
{
    UInt64 value = field.getUInt64();
    return (value <= UINT16_MAX) ? TOptional<UInt16>((UInt16) value) : TOptional<UInt16>();
}

// Spreadsheets put a byte-order mark before the first line; a UTF-16 table would read as Latin 1 noise.
SError CTableRowReader::checkStartOfTable()
{
    mIsAtStart = false;
    if (mPosition != 0)
        return kNoError;

    UInt8 mark[3] = {0, 0, 0};
    UInt64 count = std::min<UInt64>(mBytes.getSize(), sizeof(mark));
    if (!mBytes.read(0, mark, count))
        return kFileXUnableToReadError;

    bool isUTF8Mark = (count == 3) && (mark[0] == 0xEF) && (mark[1] == 0xBB) && (mark[2] == 0xBF);
    mIsRefused = (count >= 2) && (((mark[0] == 0xFF) && (mark[1] == 0xFE)) || ((mark[0] == 0xFE) && (mark[1] == 0xFF)));

    mPosition = isUTF8Mark ? 3 : 0;
    return kNoError;
}

// Bytes are read a chunk ahead; 'OSSt' -39 when none are left.
SError CTableRowReader::fill()
{
    if (mBufferPos < mBuffer.size())
        return kNoError;
    UInt64 size = mBytes.getSize();
    mBuffer.clear();
    mBufferPos = 0;
    if (mPosition >= size)
        return kEndOfDataError;
    mBuffer.resize((size_t) std::min(size - mPosition, kChunkSize));
    if (!mBytes.read(mPosition, mBuffer.data(), mBuffer.size())) {
        mBuffer.clear();
        return kFileXUnableToReadError;
    }
    mPosition += mBuffer.size();
    return kNoError;
}

// A line's bytes without its line end, and the run of line ends after it, which is what a quoted cell holds there.
SError CTableRowReader::readLine(std::string& line, std::string& lineEnd)
{
    line.clear();
    lineEnd.clear();
    for (std::string* part : {&line, &lineEnd}) {
        bool isLineEnd = part == &lineEnd;
        SError error = kNoError;
        while ((error = fill()) == kNoError) {
            auto begin = mBuffer.begin() + (long) mBufferPos;
            auto end = std::find_if(begin, mBuffer.end(), [isLineEnd](char byte) {
                return sIsLineEnd(byte) != isLineEnd;
            });
            part->append(begin, end);
            mBufferPos = (size_t) (end - mBuffer.begin());
            if (end != mBuffer.end())
                break;
        }
        if ((error != kNoError) && (error != kEndOfDataError))
            return error;
    }

    return (line.empty() && lineEnd.empty()) ? kEndOfDataError : kNoError;
}
