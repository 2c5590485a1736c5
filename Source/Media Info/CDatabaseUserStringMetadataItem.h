// A user field of the database ('DBu1' to 'DBuU'): a text item whose name the user chooses. The name is kept in
// the preference "databaseUser<n>Title"; without one the field has its built-in title.

#pragma once

#include "CStringMetadataItem.h"

class CDatabaseUserStringMetadataItem : public CStringMetadataItem {
public:
    explicit CDatabaseUserStringMetadataItem(UInt32 itemID);

    // Stored in the preference too.
    void setName(const CString& name) override;
    CMetadataItem* copy() const override;
};
