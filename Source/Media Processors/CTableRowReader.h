// The rows of a tab- or comma-separated text table, one line each, read from a file that is open for reading at
// its start. A UTF-8 byte-order mark before the first line is dropped; a table that starts with a UTF-16 mark is
// refused with the error the caller chose, at this read and every later one. Lines are read as CFileX::readLine
// reads them (UTF-8 when valid, else ISO Latin 1; empty lines skipped); its error is the row's, 'OSSt' -39 after
// the last line. A quoted cell never runs past its line, so one stray quote cannot swallow the rows after it.
//
// File types: 0 splits at every tab, keeping empty fields; 1 splits as comma-separated text where double quotes
// protect commas and are dropped (a doubled quote vanishes, an empty last field is left out); 2 detects: a line
// that holds a tab is type 0, else type 1, and the type passed in becomes the one detected. A caller keeps its
// type between rows to make the first detection stick, or passes 2 each time to choose anew per line. Any other
// type gives no fields.

#pragma once

#include "CString.h"
#include "TOptional.h"

class CFileX;

class CTableRowReader {
public:
    enum : UInt32 { kFileTypeTab = 0, kFileTypeComma = 1, kFileTypeDetect = 2 };

    // The file is not owned and stays open.
    CTableRowReader(CFileX& file, SError notUTF8Error);

    TArray<CString> readRow(UInt32& fileType, SError& error);
    CString readLine(SError& error);

    static TArray<CString> split(const CString& line, UInt32& fileType);
    // A field's number as getUInt16 reads its leading digits, but whole: none when it does not fit, so "65539"
    // never reads as 3.
    static TOptional<UInt16> getUInt16(const CString& field);

private:
    SError checkStartOfTable();

    CFileX& mFile;
    SError mNotUTF8Error;
    bool mIsAtStart = true;
    bool mIsRefused = false;
};
