/*
 * Keeps the colour groups, the presets and the current colour set in step with the stored
 * preference. The constructor reads the saved user presets and current set; the methods that
 * change either then end in save(), or save before they announce the new colours through
 * sendColorChanged(). A change made directly on a returned set is not written until the next
 * save(). The current set may be missing at first, so methods that need it go through
 * getCurrentColorSet(), which makes it.
 */
#include "CColorRegistry.h"

#include "CArray.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CColorSet.h"
#include "CDictionary.h"
#include "CNotificationCenter.h"

namespace {

const CString& sGetPresetsKey()
{
    static const CString sKey("presets");
    return sKey;
}

const CString& sGetCurrentColorSetKey()
{
    static const CString sKey("currentColorSet");
    return sKey;
}

// Compares instead of subtracting, since an unsigned difference would wrap: 10 against 20 gives
// -1, 20 against 10 gives 1 (from the bool), and equal orders give 0.
SInt32 sCompareSortOrders(const CColorGroup& group1, const CColorGroup& group2, void*)
{
    return (group1.getSortOrder() < group2.getSortOrder()) ? -1 : (group1.getSortOrder() > group2.getSortOrder());
}

} // namespace

struct CColorRegistryInternals {
    TOptional<CColorSet> mCurrentColorSet;
    TOptional<SPref> mPreference;
    TKeyConvertibleDictionary<UInt32, CColorGroup> mColorGroups;
    // The sets are handed out by reference, so each is held in a cell of its own.
    TIArray<CColorSet> mPresets;
    // Not written by save(), so the application has to add these again for each new registry.
    TIArray<CColorSet> mFactoryPresets;
};

const CString CColorRegistry::mColorChangedNotificationName("colorRegistryColorChangedNotification");
const CString CColorRegistry::mGroupIDKey("groupID");
const CString CColorRegistry::mColorIDKey("colorID");
const CString CColorRegistry::mColorKey("color");

CColorRegistry::CColorRegistry() : mInternals(new CColorRegistryInternals)
{
}

CColorRegistry::CColorRegistry(const SPref& preference) : CColorRegistry()
{
    mInternals->mPreference = preference;

    CDictionary saved = CPreferences::getDictionary(preference, CString::mEmpty);
    // The fallback needs a name of its own because presets is a reference that may refer to it
    // throughout the loop.
    TArray<CDictionary> noPresets;
    const TArray<CDictionary>& presets = CDictionary::getArrayOfDictionaries(
            CColorSet::getSavedValue(saved, sGetPresetsKey(), 1U << SDictionaryValue::kArrayOfDictionaries),
            noPresets);
    for (const CDictionary& preset : presets)
        mInternals->mPresets.add(new CColorSet(preset));

    const CDictionary& current = CDictionary::getDictionary(
            CColorSet::getSavedValue(saved, sGetCurrentColorSetKey(), 1U << SDictionaryValue::kDictionary),
            CDictionary::mEmpty);
    // An empty dictionary leaves the current set unmade. Factory presets can be added only after
    // this constructor, so getCurrentColorSet() can still start from one of them.
    if (current.getKeyCount() > 0)
        mInternals->mCurrentColorSet = CColorSet(current);
}

CColorRegistry::~CColorRegistry()
{
    delete mInternals;
}

CColorGroup& CColorRegistry::addColorGroup(UInt32 groupID, UInt32 sortOrder)
{
    mInternals->mColorGroups.set(groupID, CColorGroup(groupID, sortOrder));

    return **mInternals->mColorGroups.get(groupID);
}

TArray<CColorGroup> CColorRegistry::getColorGroups() const
{
    TNArray<CColorGroup> groups;
    for (SIterator iterator = mInternals->mColorGroups.getIterator(); iterator.hasValue(); iterator.advance())
        groups.add(*static_cast<const CColorGroup*>(
                static_cast<const SDictionaryItem*>(iterator.getValue())->mValue.mValue.mItemRef));

    return groups.sort(sCompareSortOrders);
}

CColorSet& CColorRegistry::addFactoryColorSet(UInt32 presetID)
{
    mInternals->mFactoryPresets.add(new CColorSet(presetID));

    return mInternals->mFactoryPresets.getLast();
}

TArray<CColorSet> CColorRegistry::getColorSets(bool includeFactoryPresets) const
{
    TNArray<CColorSet> colorSets;
    if (includeFactoryPresets)
        for (const CColorSet& colorSet : mInternals->mFactoryPresets)
            colorSets.add(colorSet);
    for (const CColorSet& colorSet : mInternals->mPresets)
        colorSets.add(colorSet);

    return colorSets;
}

CColorSet& CColorRegistry::getCurrentColorSet()
{
    if (!mInternals->mCurrentColorSet.hasValue()) {
        CColorSet colorSet(CString::mEmpty);
        // Uses setColors() rather than an assignment: an assigned set would share its internals
        // with the preset, and a later setColor() on the current set would change the preset too.
        // Without presets the set stays without colours.
        if (!mInternals->mFactoryPresets.isEmpty())
            colorSet.setColors(mInternals->mFactoryPresets[0]);
        else if (!mInternals->mPresets.isEmpty())
            colorSet.setColors(mInternals->mPresets[0]);
        mInternals->mCurrentColorSet = colorSet;
    }

    return *mInternals->mCurrentColorSet;
}

void CColorRegistry::setColor(UInt32 groupID, UInt32 colorID, const CColor& color)
{
    getCurrentColorSet().setColor(groupID, colorID, color);
    save();

    CDictionary info;
    sendColorChanged(info, groupID, colorID, color);
}

void CColorRegistry::applyColorSet(const CColorSet& colorSet)
{
    CColorSet& current = getCurrentColorSet();
    current.setColors(colorSet);
    save();

    // Each observer gets a copy of the colour: one that changes the current set while it is called would
    // otherwise leave those after it a colour that is gone.
    CDictionary info;
    for (const CColorGroup& group : getColorGroups())
        for (UInt32 colorID : group.getColorIDs()) {
            // A pair the set lacks is announced as mClear. Colours whose ID is in no group are
            // applied and saved but not announced.
            CColor color(current.getColor(group.getGroupID(), colorID, CColor::mClear));
            sendColorChanged(info, group.getGroupID(), colorID, color);
        }
}

CColorSet& CColorRegistry::addColorSet(const CString& name)
{
    auto* colorSet = new CColorSet(name);
    colorSet->setColors(getCurrentColorSet());
    mInternals->mPresets.add(colorSet);
    save();

    return *colorSet;
}

void CColorRegistry::updateColorSet(CColorSet& preset)
{
    // The preset must be a stored one or a copy sharing its internals, such as an element of
    // getColorSets(), or save() will not see the change.
    preset.setColors(getCurrentColorSet());
    save();
}

void CColorRegistry::removeColorSet(const CColorSet& colorSet)
{
    TIArray<CColorSet>& presets = mInternals->mPresets;
    for (UInt32 index = 0; index < presets.getCount(); index++)
        if (presets[index] == colorSet) {
            // The loop ends here, so a second equal preset stays, and colorSet, which may be the
            // removed preset itself, is not read again.
            presets.removeAtIndex(index);
            break;
        }
    save();
}

// Not const, because asking for the current set may make it. The result points at a stored preset
// and must not be used after that preset is removed.
const CColorSet* CColorRegistry::getMatchingColorSet()
{
    const CColorSet& current = getCurrentColorSet();
    for (const TIArray<CColorSet>* presets : {&mInternals->mFactoryPresets, &mInternals->mPresets})
        for (const CColorSet& preset : *presets)
            if (preset.hasSameColors(current))
                return &preset;

    return nullptr;
}

void CColorRegistry::save() const
{
    if (!mInternals->mPreference.hasValue())
        return;

    TNArray<CDictionary> presets;
    for (const CColorSet& preset : mInternals->mPresets)
        presets.add(preset.getDictionary());
    // Built afresh each time with at most two keys, so a user preset that was removed disappears
    // from the saved form as well.
    CDictionary saved;
    saved.set(sGetPresetsKey(), presets);
    if (mInternals->mCurrentColorSet.hasValue())
        saved.set(sGetCurrentColorSetKey(), mInternals->mCurrentColorSet->getDictionary());
    CPreferences::set(*mInternals->mPreference, saved);
}

// The information dictionary may be reused: its three entries are replaced each time.
void CColorRegistry::sendColorChanged(CDictionary& info, UInt32 groupID, UInt32 colorID, const CColor& color) const
{
    info.set(mGroupIDKey, groupID);
    info.set(mColorIDKey, colorID);
    // Observers only read the colour.
    info.set(mColorKey, (CDictionary::ItemRef) const_cast<CColor*>(&color));
    CNotificationCenter::mStandard.send(mColorChangedNotificationName, this, info);
}
