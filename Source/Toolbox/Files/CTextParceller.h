// Sequential reading of a data source by lines. A value: copies share the source and its position; the last one
// deletes the source.

#pragma once

#include "SError.h"

class CDataSource;
class CString;
struct CTextParcellerInternals;

class CTextParceller {
public:
    // Takes the source over.
    explicit CTextParceller(CDataSource* dataSource);
    CTextParceller(const CTextParceller& other);
    ~CTextParceller();
    CTextParceller& operator=(const CTextParceller& other) = delete;

    // The next line, without its line end. A run of line feeds and carriage returns read at once counts as one
    // line end, so empty lines mostly vanish. After the last line: the empty text and kDataSourceReadBeyondEndError.
    CString readLine(SError& error) const;
    UInt64 getSize() const;
    void close() const;

private:
    CTextParcellerInternals* mInternals;
};
