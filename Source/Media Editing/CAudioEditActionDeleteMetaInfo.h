// Deletes the one fade, loop, marker or region that the selection denotes, among the kinds on display, in that
// order: a fade of exactly the selection's span and channels, a loop or a region of exactly its span, or with an
// empty selection a marker at its start. The first match in list order wins. The audio stays as it is.

#pragma once

#include "CAudioEditAction.h"

class CAudioEditActionDeleteMetaInfo : public CAudioEditAction {
public:
    explicit CAudioEditActionDeleteMetaInfo(SAudioEditActionContext* context);
    ~CAudioEditActionDeleteMetaInfo() override;

    // The kind's word ("Fade", "Loop", "Marker", "Region") of what a delete would remove; false and an empty text
    // when the selection denotes nothing.
    static void findMetaInfoAtSelection(const CAudioDisplaySettings& settings, const CMediaFileMetadata& metadata,
                                        bool& found, CString& kind);
};
