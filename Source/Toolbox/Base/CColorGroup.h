// A group of the colour registry: which colour IDs (four-character codes) it shows, in order, and where it stands
// among the groups. Copies share one group, so colour IDs added through any copy show in all of them.

#pragma once

#include "BasicTypes.h"

template <typename T> class TNumericArray;
struct CColorGroupInternals;

class CColorGroup {
public:
    CColorGroup(UInt32 groupID, UInt32 sortOrder);
    CColorGroup(const CColorGroup& other);
    virtual ~CColorGroup();

    CColorGroup& operator=(const CColorGroup& other);

    // A colour ID added twice is listed twice.
    void addColorID(UInt32 colorID);

    UInt32 getGroupID() const;
    UInt32 getSortOrder() const;
    const TNumericArray<UInt32>& getColorIDs() const;

private:
    CColorGroupInternals* mInternals;
};
