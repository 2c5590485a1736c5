/*
 * Keeps the state of a document session in one heap-allocated struct, which the session creates
 * and deletes. The constructors and setFile pass through the same open-if-present step, so the
 * name getters and the open state follow whether the file exists. A change of the modified flag
 * goes out as an event, sent at once on the calling thread to the one handler set, if there is
 * one.
 */
#include "CSession.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CString.h"

namespace {

const CString& sGetUntitledName()
{
    static const CString sName("Untitled");
    return sName;
}

// A file that does not exist stays closed, which is why setFile asks isOpen before it closes the
// old one.
void sOpenIfPresent(CFileX& file)
{
    if (file.doesExist())
        file.open(CFileX::kOpenModeRead);
}

} // namespace

struct CSessionInternals {
    explicit CSessionInternals(const CFileX& file) : mFile(file) { sOpenIfPresent(mFile); }

    bool mIsDirty = false;
    CDictionaryX mSettings;
    CFileX mFile;
    CEventHandler* mEventHandler = nullptr;
};

CSession::CSession() : mInternals(new CSessionInternals(gUntitledFile))
{
}

CSession::CSession(const CFileX& file) : mInternals(new CSessionInternals(file))
{
}

CSession::~CSession()
{
    delete mInternals;
}

bool CSession::isDirty() const
{
    return mInternals->mIsDirty;
}

void CSession::setDirty(bool dirty)
{
    // The flag is stored before the event goes out, so a handler that calls isDirty while handling
    // it gets the new value.
    mInternals->mIsDirty = dirty;
    if (mInternals->mEventHandler == nullptr)
        return;

    CEvent event(kDirtyChangedEventKind);
    UInt32 value = dirty ? 1 : 0;
    event.setParameter(kDirtyParameter, 'magn', sizeof(value), &value);
    event.send(mInternals->mEventHandler);
}

void CSession::setEventHandler(CEventHandler* eventHandler)
{
    mInternals->mEventHandler = eventHandler;
}

CEventHandler* CSession::getEventHandler() const
{
    return mInternals->mEventHandler;
}

CFileX CSession::getFile() const
{
    return mInternals->mFile;
}

void CSession::setFile(const CFileX& file)
{
    if (mInternals->mFile.isOpen())
        mInternals->mFile.close();
    mInternals->mFile = file;
    sOpenIfPresent(mInternals->mFile);
}

CDictionaryX CSession::getSettings() const
{
    return mInternals->mSettings;
}

void CSession::setSettings(const CDictionaryX& settings)
{
    mInternals->mSettings = settings;
}

// Merges rather than replaces: with source keys a and b and b excluded, a is overwritten and
// whatever the session already had under b stays.
void CSession::setSettingsExcludingKeys(const CDictionaryX& source, const CArrayX& excludedKeys)
{
    TArray<CString> keys = source.getKeys();
    for (const CString& key : keys) {
        bool isExcluded = false;
        for (UInt32 i = 0; (i < excludedKeys.getCount()) && !isExcluded; i++)
            isExcluded = key.equals(excludedKeys.getStringAtIndex(i), 0);
        if (!isExcluded)
            mInternals->mSettings.copyValue(key, source);
    }
}

CString CSession::getFileName() const
{
    return mInternals->mFile.doesExist() ? mInternals->mFile.getName() :
            sGetUntitledName() + CString(".") + getFileExtension();
}

CString CSession::getName() const
{
    return mInternals->mFile.doesExist() ? mInternals->mFile.getNameWithoutExtension() : sGetUntitledName();
}
