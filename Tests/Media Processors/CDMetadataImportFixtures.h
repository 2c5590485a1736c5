// What the CD metadata import tests share.

#pragma once

#include "CCDMetadataImporter.h"
#include "CEvent.h"
#include "CEventHandler.h"

namespace CDMetadataImportFixtures {

// Notes the importer's end ('CDI2').
class SFinishListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mIsFinished = mIsFinished || (event.getKind() == CCDMetadataImporter::kFinishedKind);
        return kNoError;
    }
    bool mIsFinished = false;
};

} // namespace CDMetadataImportFixtures
