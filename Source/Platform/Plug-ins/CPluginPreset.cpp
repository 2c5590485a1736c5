/*
 * Holds a preset's contents in public members and its origin in the internals. A preset made from
 * a dictionary has its settings and name at once but no file; one made from a file starts empty
 * and carries the file, its top folder and a write procedure. hasFile tells the two apart, and the
 * getters for file and folder as well as writeToFile assert what they need.
 */
#include "CPluginPreset.h"

#include "Assertions.h"
#include "CFileX.h"
#include "CFolderX.h"

#include <memory>

namespace {

// A static inside the function is built on the first call, so the key is ready even for presets
// made during static initialisation.
const CString& sNameKey()
{
    static const CString sKey("name");

    return sKey;
}

const CString& sSettingsKey()
{
    static const CString sKey("settings");

    return sKey;
}

} // namespace

// Copies the file and the folder, so the caller's objects need not outlive the preset. Null
// pointers stand for a preset without a file.
struct CPluginPresetInternals {
    CPluginPresetInternals(UInt32 kind, const CFileX* file, const CFolderX* topFolder,
            CPluginPreset::WriteProc writeProc) :
            mFile((file != nullptr) ? new CFileX(*file) : nullptr),
            mTopFolder((topFolder != nullptr) ? new CFolderX(*topFolder) : nullptr), mKind(kind),
            mWriteProc(writeProc) {}

    std::unique_ptr<CFileX> mFile;
    // The folder under which the file was found.
    std::unique_ptr<CFolderX> mTopFolder;
    UInt32 mKind;
    CPluginPreset::WriteProc mWriteProc;
};

CPluginPreset::CPluginPreset(UInt32 kind, const CDictionaryX& presetDictionary) :
        mSettings(presetDictionary.getDictionary(sSettingsKey())),
        mName(presetDictionary.getString(sNameKey(), CString::mEmpty)),
        mInternals(new CPluginPresetInternals(kind, nullptr, nullptr, nullptr))
{
}

CPluginPreset::CPluginPreset(UInt32 kind, const CFileX& file, const CFolderX& topFolder, WriteProc writeProc) :
        mInternals(new CPluginPresetInternals(kind, &file, &topFolder, writeProc))
{
}

CPluginPreset::~CPluginPreset()
{
    delete mInternals;
}

// Kind, display name and file are not part of this form: whoever builds a preset from it must
// supply the kind again.
CDictionaryX CPluginPreset::getDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setDictionary(sSettingsKey(), mSettings);
    dictionary.setString(sNameKey(), mName);

    return dictionary;
}

bool CPluginPreset::hasFile() const
{
    return mInternals->mFile != nullptr;
}

CFileX CPluginPreset::getFile() const
{
    // Without a file the pointer is null and must not be dereferenced.
    AssertFailUnless(hasFile());

    return *mInternals->mFile;
}

CFolderX CPluginPreset::getTopFolder() const
{
    // Tests the folder itself; the constructors set file and folder together or not at all.
    AssertFailUnless(mInternals->mTopFolder != nullptr);

    return *mInternals->mTopFolder;
}

UInt32 CPluginPreset::getKind() const
{
    return mInternals->mKind;
}

SError CPluginPreset::writeToFile() const
{
    // Having a file is not enough, because the constructor also accepts a null write procedure.
    AssertFailUnless(hasFile() && (mInternals->mWriteProc != nullptr));

    // The procedure receives the whole preset and can take the contents from its public members
    // and the destination from getFile.
    return mInternals->mWriteProc(*this);
}
