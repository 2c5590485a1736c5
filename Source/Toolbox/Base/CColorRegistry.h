// The user-adjustable colours of the interface: groups of colour IDs, the current colour set that everything draws
// with, the factory presets the application defines and the user's own presets. Every change of the current colours
// is saved at once and announced on the shared notification center, so that windows and views redraw. Used on the
// main thread only.

#pragma once

#include "CPreferences.h"

class CColor;
class CColorGroup;
class CColorSet;
struct CColorRegistryInternals;
template <typename T> class TArray;

class CColorRegistry {
public:
    // Saves nothing.
    CColorRegistry();
    // Loads the user presets and the current set from the preference, and saves to it.
    explicit CColorRegistry(const SPref& preference);
    CColorRegistry(const CColorRegistry&) = delete;
    virtual ~CColorRegistry();

    CColorRegistry& operator=(const CColorRegistry&) = delete;

    // Replaces a group of the same ID; the caller adds colour IDs to the returned group.
    CColorGroup& addColorGroup(UInt32 groupID, UInt32 sortOrder);
    // By ascending sort order.
    TArray<CColorGroup> getColorGroups() const;

    // The caller fills the returned preset with colours.
    CColorSet& addFactoryColorSet(UInt32 presetID);
    // The factory presets first when asked, then the user presets; the elements share the stored sets.
    TArray<CColorSet> getColorSets(bool includeFactoryPresets) const;

    // Made on first use from the first factory preset, else the first user preset.
    CColorSet& getCurrentColorSet();
    // Changes one colour of the current set and announces it.
    void setColor(UInt32 groupID, UInt32 colorID, const CColor& color);
    // Makes the set's colours the current ones and announces every colour ID of every group, in group order.
    void applyColorSet(const CColorSet& colorSet);

    // Saves the current colours as a new user preset.
    CColorSet& addColorSet(const CString& name);
    // Gives the preset the current colours.
    void updateColorSet(CColorSet& preset);
    // Deletes the first user preset equal to the set.
    void removeColorSet(const CColorSet& colorSet);
    // The first preset, factory presets first, whose colours are the current ones; null when none is.
    const CColorSet* getMatchingColorSet();

    void save() const;

    // The preference the application keeps its registry under.
    static constexpr SPref mFactorySettingsPref{"colorFactorySettings"};

    // Sent with the registry as sender; the information holds "groupID" and "colorID" (UInt32) and "color", an item
    // reference to the CColor, valid during the call.
    static const CString mColorChangedNotificationName;
    static const CString mGroupIDKey;
    static const CString mColorIDKey;
    static const CString mColorKey;

private:
    void sendColorChanged(CDictionary& info, UInt32 groupID, UInt32 colorID, const CColor& color) const;

    CColorRegistryInternals* mInternals;
};
