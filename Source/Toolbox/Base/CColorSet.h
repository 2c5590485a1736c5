// A colour for each (group ID, colour ID) pair of the colour registry: a user preset with a name, a factory preset
// with a preset ID, or the current colours. Copies share one set, so a change through any copy shows in all.

#pragma once

#include "BasicTypes.h"

class CColor;
class CDictionary;
class CString;
struct CColorSetInternals;
struct SDictionaryValue;

struct SColorSetInfo {
    bool mIsFactoryPreset;
    UInt32 mPresetID;
};

class CColorSet {
public:
    // A user set without colours.
    explicit CColorSet(const CString& name);
    // A factory preset without colours.
    explicit CColorSet(UInt32 presetID);
    // A user set from its saved form. Values of the wrong type are left out with a warning.
    explicit CColorSet(const CDictionary& dictionary);
    CColorSet(const CColorSet& other);
    virtual ~CColorSet();

    CColorSet& operator=(const CColorSet& other);

    // "name" and "colors", an array of {"groupID", "colorID", "color"}.
    CDictionary getDictionary() const;

    // The default when the set has no colour for the pair.
    const CColor& getColor(UInt32 groupID, UInt32 colorID, const CColor& defaultColor) const;
    void setColor(UInt32 groupID, UInt32 colorID, const CColor& color);
    // Takes over all colours of the other set.
    void setColors(const CColorSet& other);
    bool hasSameColors(const CColorSet& other) const;

    // Same name (ignoring non-literal differences), same kind and preset ID, same colours.
    bool operator==(const CColorSet& other) const;

    SColorSetInfo getInfo() const;
    const CString& getName() const;

    // Saved colour settings come from the preferences file, which anyone may edit: the value under the key when
    // its type is one of the accepted ones (bits 1 << SDictionaryValue::EType), else null, with a warning when the
    // type is another.
    static const SDictionaryValue* getSavedValue(const CDictionary& dictionary, const CString& key,
                                                 UInt32 acceptedTypes);

private:
    CColorSetInternals* mInternals;
};
