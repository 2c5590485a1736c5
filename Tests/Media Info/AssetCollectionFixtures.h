// Folders, library forms and assets for the tests of collections, libraries, sets and the database.

#pragma once

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetCollection.h"
#include "CString.h"
#include "FileMediaInfoFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace AssetCollectionFixtures {

inline CString sText(const std::string& text)
{
    return CString(text.c_str());
}

inline std::string sUTF8(const CString& text)
{
    return std::string(text.getCString());
}

// A new folder below the given one (the process's private temporary folder when none is given).
inline CFolderX sNewFolder(const std::string& name, const CFolderX* parent = nullptr)
{
    static UInt32 sCount = 0;
    CFolderX folder = (parent != nullptr) ? CFolderX(*parent, sText(name)) :
            CFolderX(CFolderX(*CFolderX::getPrivateTemporaryFolder(), sText("Collections " + std::to_string(++sCount))),
                    sText(name));
    if (parent == nullptr) {
        EXPECT_EQ(folder.getParentFolder().create(), kNoError);
    }
    EXPECT_EQ(folder.create(), kNoError);
    return folder;
}

inline CDictionaryX sLibraryForm(const std::string& name, const CString& path)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), sText(name));
    dictionary.setString(CString("locationPath"), path);
    return dictionary;
}

// The stored form of an asset numbered so, with one file of that name when one is given.
inline CDictionaryX sAssetForm(UInt32 number, const char* filename = nullptr)
{
    CMediaAsset asset(nullptr);
    if (filename != nullptr)
        asset.addFileMediaInfo(newWaveFile(filename));
    CDocumentContext context;
    CDictionaryX dictionary = asset.getAsDictionary(context);
    dictionary.setUInt32(CString("ID"), number);
    return dictionary;
}

inline CArrayX sArrayOf(std::initializer_list<CDictionaryX> dictionaries)
{
    CArrayX array;
    for (const CDictionaryX& dictionary : dictionaries)
        array += dictionary;
    return array;
}

inline CDictionaryX sFormOf(const CMetadataObject& object)
{
    CDocumentContext context;
    return object.getAsDictionary(context);
}

} // namespace AssetCollectionFixtures
