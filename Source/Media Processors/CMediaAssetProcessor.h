// The batch job that converts assets. Here: how an item's output names are made.

#pragma once

#include "CArray.h"

class CString;
struct CMediaAssetProcessorItem;

class CMediaAssetProcessor {
public:
    // Adds one output to the item with one name per ending. Options 1-3 name by the source (1 changes the
    // extension, 2 adds one, 3 keeps the name), 4 and above by registry option o - 4; any other option is logged
    // as invalid and taken as 1. Every name is one valid file name (see COutputFileName); equal names stay equal.
    static SError createFileWriterFileInfo(CMediaAssetProcessorItem* item, SInt32 namingOption,
                                           const CString& sourceFileName, const CString& baseName,
                                           const TPtrArray<CString*>& endings, UInt32 fileIndex, UInt32 fileCount,
                                           UInt32 maxLength);
};
