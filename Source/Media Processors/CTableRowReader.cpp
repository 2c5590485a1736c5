#include "CTableRowReader.h"

#include "CArray.h"
#include "CFileX.h"

#include <algorithm>

CTableRowReader::CTableRowReader(CFileX& file, SError notUTF8Error) : mFile(file), mNotUTF8Error(notUTF8Error) {}

TArray<CString> CTableRowReader::readRow(UInt32& fileType, SError& error)
{
    CString line = readLine(error);
    return (error == kNoError) ? split(line, fileType) : TArray<CString>();
}

CString CTableRowReader::readLine(SError& error)
{
    error = mIsAtStart ? checkStartOfTable() : kNoError;
    if (mIsRefused)
        error = mNotUTF8Error;
    if (error != kNoError)
        return CString::mEmpty;

    // A table may begin with empty lines; later ones go with the line end before them.
    CString line;
    do
        line = mFile.readLine(&error);
    while ((error == kNoError) && line.isEmpty());

    return line;
}

TArray<CString> CTableRowReader::split(const CString& line, UInt32& fileType)
{
    if (fileType == kFileTypeDetect) {
        TArray<CString> fields = line.components(CString::mTab, true);
        fileType = (fields.getCount() > 1) ? kFileTypeTab : kFileTypeComma;
        if (fileType == kFileTypeTab)
            return fields;
    }
    switch (fileType) {
        case kFileTypeTab: return line.components(CString::mTab, true);
        case kFileTypeComma: return line.componentsRespectingQuotes(CString::mComma);
        default: return TArray<CString>();
    }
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
    if (mFile.getPos() != 0)
        return kNoError;

    UInt8 mark[3] = {0, 0, 0};
    UInt64 count = std::min<UInt64>(mFile.getSize(), sizeof(mark));
    SError error = mFile.readData(mark, count);
    if (error != kNoError)
        return error;

    bool isUTF8Mark = (count == 3) && (mark[0] == 0xEF) && (mark[1] == 0xBB) && (mark[2] == 0xBF);
    mIsRefused = (count >= 2) && (((mark[0] == 0xFF) && (mark[1] == 0xFE)) || ((mark[0] == 0xFE) && (mark[1] == 0xFF)));

    return isUTF8Mark ? kNoError : mFile.setPos(CFileX::kPositionFromStart, 0);
}
