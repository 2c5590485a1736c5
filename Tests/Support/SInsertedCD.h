// An image made in the test, put in the stand-in drive with its table of contents read through the CD manager;
// ejected at the end.

#pragma once

#include "CCDManager.h"
#include "CDImages.h"
#include "CDiscMonitor.h"
#include "COpticalDrive.h"

struct SInsertedCD {
    explicit SInsertedCD(const SCDImage& image, const std::string& name = "disc")
    {
        Host::CDiscMonitor::insertImage(sWriteCDImage(mFolder.mPath, name, image));
        Host::CDiscMonitor::pollNow();
        mError = CCDManager::readAudioCDTOC(mFirst, mLast);
    }
    ~SInsertedCD()
    {
        CCDManager::ejectDisc();
        Host::CDiscMonitor::pollNow();
        Host::COpticalDrive::setDamagedQSector(-1);
    }

    SCDScratchFolder mFolder;
    SError mError;
    UInt8 mFirst = 0;
    UInt8 mLast = 0;
};
