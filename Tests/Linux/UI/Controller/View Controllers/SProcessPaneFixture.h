// What the processing pane's tests share: settings of one output track, a write type that keeps video, a listener
// that records every item code, and the pane in a window over settings the test owns, as a host holds its own.

#pragma once

#include "../UI Helpers/SChooserHost.h"

#include "CAudioTrackMediaInfo.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileRegistry.h"
#include "CMediaStartUp.h"
#include "CQFMetadataRegistry.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "QFWindow.h"
#include "SUIFixtures.h"

#include <QVBoxLayout>

#include <vector>

// 'TVID' "Test Video" writes the fake codec 'TFK1' and one video codec; registered before the media engine starts.
struct SVideoTestType {
    static constexpr UInt32 kFileTypeID = 'TVID';

    static void sRegister()
    {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
                kFileTypeID, CString("Test Video"), SChooserRecords::sExtensions, nullptr, nullptr);
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'TFK1', true);
        CMediaFileRegistry::addVideoCodecInfo(writeInfo, true);
    }
};

inline const bool sIsVideoTestTypeAnnounced =
        (CMediaFileRegistry::registerFileType(SVideoTestType::kFileTypeID, SVideoTestType::sRegister, nullptr), true);

// Default settings with one stereo 16-bit 44.1 kHz track of the type and codec.
inline CMediaAssetProcessSettings sPaneSettings(UInt32 fileTypeID = 'WAVE', UInt32 codecID = 'NONE')
{
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID(fileTypeID);
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID(codecID);
    track->setSampleRate(44100.0F);
    track->setBitDepth(16);
    track->setChannels(2);
    return settings;
}

struct SRecordingPaneListener : MediaAssetProcessSettingsViewControllerListener {
    void mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController&,
                                                            UInt32 item) override
    {
        mItems.push_back(item);
    }

    std::vector<UInt32> mItems;
};

struct SProcessPane {
    explicit SProcessPane(UInt32 fileTypeID = 'WAVE', UInt32 codecID = 'NONE')
    {
        CMediaStartUp::run();
        mSettings = sPaneSettings(fileTypeID, codecID);
        mWindow.resize(640, 560);
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mPane.getView());
        mPane.setListener(&mListener);
    }
    // Set-up sends nothing; the record starts empty after it.
    void setup(UInt32 options = 0)
    {
        mPane.setup(&mSettings, &mRegistry, options);
        EXPECT_TRUE(mListener.mItems.empty());
        mListener.mItems.clear();
    }
    std::vector<UInt32> takeItems()
    {
        std::vector<UInt32> items;
        items.swap(mListener.mItems);
        return items;
    }

    SInstalledColorRegistry mColors;
    CMediaAssetProcessSettings mSettings;
    CQFMetadataRegistry mRegistry;
    SRecordingPaneListener mListener;
    QFWindow mWindow{nullptr, Qt::Window};
    MediaAssetProcessSettingsViewController mPane;
};
