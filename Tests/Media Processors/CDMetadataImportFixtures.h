// What the CD metadata import tests share.

#pragma once

#include "CCDMetadataImporter.h"
#include "CEvent.h"
#include "CEventHandler.h"

namespace CDMetadataImportFixtures {

// Notes an importer's end ('CDI2' unless told).
class SFinishListener : public CEventHandler {
public:
    explicit SFinishListener(OSType kind = CCDMetadataImporter::kFinishedKind) : mKind(kind) {}
    SError handleEvent(const CEvent& event) override
    {
        mIsFinished = mIsFinished || (event.getKind() == mKind);
        return kNoError;
    }
    OSType mKind;
    bool mIsFinished = false;
};

} // namespace CDMetadataImportFixtures
