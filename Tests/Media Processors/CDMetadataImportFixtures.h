// What the CD metadata import tests share.

#pragma once

#include "CCDMetadataImporter.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFolderX.h"
#include "DatabaseInterface.h"
#include "SJobHarness.h"

#include <string>
#include <vector>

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

// The database's interface for a CD metadata import, scripted: what it answers, and what it was asked. The
// import's columns are CD name, track, index and 'DBu1'.
struct SCDScript {
    std::vector<UInt32> mNameAnswers;
    std::string mEditedName;
    bool mChoosesFolder = true;
    CFolderX mFolder;
    bool mIdentifies = true;
    bool mImports = true;

    std::vector<std::string> mProposedNames;
    std::vector<bool> mMergeOffered;
    std::vector<std::string> mFolderQuestions;
    int mImportRuns = 0;
    JobHarness::SJobStage* mStage = nullptr;

    static SCDScript& sGet()
    {
        static SCDScript sScript;
        return sScript;
    }

    static void sInstall(JobHarness::SJobStage& stage)
    {
        sGet() = SCDScript();
        sGet().mStage = &stage;
        SDatabaseInterface& interface = SDatabaseInterface::sGet();
        interface = SDatabaseInterface();
        interface.mAskLibraryNameChoice = [](CString* name, bool allowMerge) {
            SCDScript& script = sGet();
            script.mProposedNames.push_back(JobHarness::sText(*name));
            script.mMergeOffered.push_back(allowMerge);
            if (!script.mEditedName.empty())
                *name = CString(script.mEditedName.c_str());
            UInt32 answer = script.mNameAnswers.empty() ? 3 : script.mNameAnswers.front();
            if (!script.mNameAnswers.empty())
                script.mNameAnswers.erase(script.mNameAnswers.begin());
            return answer;
        };
        interface.mChooseCDMetadataAssetFolder = [](const CString& libraryName, CFolderX* folder) {
            sGet().mFolderQuestions.push_back(JobHarness::sText(libraryName));
            *folder = sGet().mFolder;
            return sGet().mChoosesFolder;
        };
        interface.mIdentifyCDMetadataFields = [](CCDMetadataImporter* importer) {
            const UInt32 columns[] = {'DBdi', 'DBtr', 'DBin', 'DBu1'};
            for (UInt32 i = 0; i < 4; i++)
                importer->setColumnMetadataID(i, columns[i]);
            return sGet().mIdentifies && importer->canImport();
        };
        // Modal, as the progress window is: the import runs to its end inside.
        interface.mDoCDMetadataImport = [](CCDMetadataImporter* importer) {
            SCDScript& script = sGet();
            if (!script.mImports)
                return false;
            script.mImportRuns++;
            // Stands in for the progress window, which closes at the importer's end.
            SFinishListener listener;
            importer->setEventHandler(&listener);
            importer->start();
            bool isFinished = script.mStage->pumpUntil([&listener] { return listener.mIsFinished; });
            importer->setEventHandler(nullptr);
            return isFinished;
        };
    }
};

} // namespace CDMetadataImportFixtures
