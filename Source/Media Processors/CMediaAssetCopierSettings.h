// What the asset copier is told to do: where the copies go, whether the library folder tree is mirrored below
// it, how the copies are named and which application opens them at the end. A document stores it as a
// dictionary; a destination that resolves to no existing folder gives the default one (CFolderX).

#pragma once

#include "CFolderX.h"

class CDictionaryX;
class CDocumentContext;

struct CMediaAssetCopierSettings {
    CMediaAssetCopierSettings();
    // Missing keys give the defaults; the bookmark, then the older alias record, names the destination.
    explicit CMediaAssetCopierSettings(const CDictionaryX& dictionary);
    CMediaAssetCopierSettings(const CMediaAssetCopierSettings& other) = default;
    ~CMediaAssetCopierSettings();

    // The application pointer is copied as a pointer.
    CMediaAssetCopierSettings& operator=(const CMediaAssetCopierSettings& other) = default;

    // Keys in the order the documents have them; the destination only when it exists.
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const;

    CFolderX mDestFolder;
    bool mRetainStructure;
    // Names made by a naming option are limited to 31 characters instead of 255.
    bool mLimitFilenameLength;
    // 1-3: the source file's name; 4 + n: option n of the naming options registry; any other value is logged as
    // invalid and keeps the source file's name.
    SInt32 mNamingOption;
    bool mOpenWithEnabled;
    // An entry of the open-with registry, not owned; null when the registry is empty.
    CFolderX* mOpenWithApp;
};
