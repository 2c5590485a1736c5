// The rows of a tab- or comma-separated text table, read from a file that is open for reading at its start, or
// from bytes in memory, which read as a file of those bytes. A
// UTF-8 byte-order mark before the first row is dropped; a table that starts with a UTF-16 mark is refused with the
// error the caller chose, at this read and every later one. A row's text is UTF-8 when valid, else ISO Latin 1; a
// NUL ends its text, and the row still ends at its line end. Empty lines between rows are skipped. The error is the
// row's, 'OSSt' -39 after the last row.
//
// File types: 0 splits a line at every tab, keeping empty fields; 1 reads comma-separated text as RFC 4180 has it:
// a cell that starts with a double quote runs to its closing quote, across line breaks (kept as written) and commas,
// and a doubled quote inside it is one quote; a quote elsewhere is text; an empty last field is left out. A quote
// that the table never closes ends with its line, and from then on every row keeps to its line. 2 detects: a first
// line that holds a tab is type 0, else type 1, and the type passed in becomes the one detected. A caller keeps its
// type between rows to make the first detection stick, or passes 2 each time to choose anew per row. Any other type
// reads a line and gives no fields.

#pragma once

#include "CMediaFileBytes.h"
#include "CString.h"
#include "TOptional.h"

#include <string>

class CTableRowReader {
public:
    enum : UInt32 { kFileTypeTab = 0, kFileTypeComma = 1, kFileTypeDetect = 2 };

    // The file is not owned and stays open; it is read ahead of the rows given.
    CTableRowReader(CFileX& file, SError notUTF8Error);
    // The bytes stay the caller's.
    CTableRowReader(const UInt8* bytes, UInt64 size, SError notUTF8Error);

    TArray<CString> readRow(UInt32& fileType, SError& error);

    // One row's text as a table of that type holds it.
    static TArray<CString> split(const CString& row, UInt32& fileType);
    // A field's number as getUInt16 reads its leading digits, but whole: none when it does not fit, so "65539"
    // never reads as 3.
    static TOptional<UInt16> getUInt16(const CString& field);

private:
    SError checkStartOfTable();
    SError fill();
    SError readLine(std::string& line, std::string& lineEnd);

    // Read at the position, which follows what was read into the buffer.
    CMediaFileBytes mBytes;
    UInt64 mPosition;
    SError mNotUTF8Error;
    std::string mBuffer;
    size_t mBufferPos = 0;
    bool mIsAtStart = true;
    bool mIsRefused = false;
    bool mHasUnclosedQuote = false;
};
