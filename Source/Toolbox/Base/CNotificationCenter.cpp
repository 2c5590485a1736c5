#include "CNotificationCenter.h"

#include "CArray.h"
#include "CDictionary.h"
#include "CSet.h"

namespace {

// One registration; a null sender means every sender.
struct SNotificationObserverFullInfo {
    bool operator==(const SNotificationObserverFullInfo& other) const = default;

    CNotificationCenter::SenderRef mSenderRef;
    CNotificationCenter::ObserverRef mObserverRef;
    FNotificationObserverProc mProc;
    void* mUserData;
};

using SObservers = TNArray<SNotificationObserverFullInfo>;

} // namespace

struct CNotificationCenterInternals {
    // Removes the observer's entries from the last to the first, so the rest keep their order; a name left
    // without entries leaves the table.
    void remove(const CString& name, SObservers& observers, CNotificationCenter::ObserverRef observerRef)
    {
        for (UInt32 index = observers.getCount(); index-- > 0;)
            if (observers[index].mObserverRef == observerRef) {
                observers.removeAtIndex(index);
                mRemovalCount++;
            }
        if (observers.isEmpty())
            mObservers.remove(name);
    }

    // An entry that a send is about to call may have been removed by an observer called before it.
    bool isRegistered(const CString& name, const SNotificationObserverFullInfo& entry) const
    {
        TOptional<SObservers*> observers = mObservers.get(name);
        if (!observers.hasValue())
            return false;
        for (const SNotificationObserverFullInfo& registered : **observers)
            if (registered == entry)
                return true;

        return false;
    }

    // Observer arrays by notification name, each in registration order.
    TDictionary<SObservers> mObservers;
    UInt32 mRemovalCount = 0;
};

constinit CNotificationCenter CNotificationCenter::mStandard;

CNotificationCenter::~CNotificationCenter()
{
    delete mInternals;
    mInternals = nullptr;
}

void CNotificationCenter::registerObserver(const CString& name, SenderRef senderRef,
        const SNotificationObserverInfo& info)
{
    SNotificationObserverFullInfo entry{senderRef, info.mObserverRef, info.mProc, info.mUserData};
    TOptional<SObservers*> observers = getInternals().mObservers.get(name);
    if (observers.hasValue())
        (*observers)->add(entry);
    else
        getInternals().mObservers.set(name, SObservers(entry));
}

void CNotificationCenter::registerObserver(const CString& name, const SNotificationObserverInfo& info)
{
    registerObserver(name, nullptr, info);
}

void CNotificationCenter::unregisterObserver(const CString& name, ObserverRef observerRef)
{
    if (mInternals == nullptr)
        return;

    TOptional<SObservers*> observers = mInternals->mObservers.get(name);
    if (observers.hasValue())
        mInternals->remove(name, **observers, observerRef);
}

void CNotificationCenter::unregisterObserver(ObserverRef observerRef)
{
    if (mInternals == nullptr)
        return;

    // The key set is a copy, so names can leave the table while it is walked.
    TSet<CString> names = mInternals->mObservers.getKeys();
    for (SIterator iterator = names.getIterator(); iterator.hasValue(); iterator.advance())
        unregisterObserver(TSet<CString>::getItem(iterator), observerRef);
}

void CNotificationCenter::send(const CString& name, SenderRef senderRef, const CDictionary& info) const
{
    if (mInternals == nullptr)
        return;

    TOptional<SObservers*> observers = mInternals->mObservers.get(name);
    if (!observers.hasValue())
        return;

    // The walk goes over a snapshot (it shares the entries until the table changes), so observers may change
    // the table; only removals make the registration check necessary.
    SObservers snapshot(**observers);
    UInt32 removalCount = mInternals->mRemovalCount;
    for (const SNotificationObserverFullInfo& entry : snapshot) {
        if ((entry.mSenderRef != nullptr) && (entry.mSenderRef != senderRef))
            continue;
        if ((mInternals->mRemovalCount != removalCount) && !mInternals->isRegistered(name, entry))
            continue;
        entry.mProc(name, senderRef, info, entry.mUserData);
    }
}

CNotificationCenterInternals& CNotificationCenter::getInternals()
{
    if (mInternals == nullptr)
        mInternals = new CNotificationCenterInternals;

    return *mInternals;
}
