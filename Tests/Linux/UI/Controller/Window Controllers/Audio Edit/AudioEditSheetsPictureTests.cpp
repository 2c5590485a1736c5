// The editor's properties sheets, the fade's on a four-channel file, and its sheet of two markers to select
// between, each set up over markup with markers and rendered with every named control inside it.

#include "Audio Edit/AudioEditActionFadePropertiesWindow.h"
#include "Audio Edit/AudioEditActionLoopPropertiesWindow.h"
#include "Audio Edit/AudioEditActionMarkerPropertiesWindow.h"
#include "Audio Edit/AudioEditActionRegionPropertiesWindow.h"
#include "Audio Edit/SelectionSetBetweenMarkersSpecifiedWindow.h"

#include "CArray.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CMediaFileMetadata.h"
#include "CMediaStartUp.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

namespace {

constexpr Float32 kRate = 48000.0F;

// Holds what the sheets are set up with: display settings, markup with three markers, a ten-second
// limit and the times of one item. The sheets get pointers or references to these members, so the
// fixture has to outlive each window.
class AudioEditSheetsPictureTests : public testing::Test {
protected:
    AudioEditSheetsPictureTests()
    {
        CMediaStartUp::run();
        // Seconds with their fractions, the editor's default units.
        mSettings.mHUnits = 2;
        // The markers land at samples 96000, 240000 and 384000, in rising order, so index 0 is
        // "take start" and index 1 is "take end".
        for (UInt64 second : {2, 5, 8}) {
            auto* marker = new CMarker();
            marker->mName = CString(second == 2 ? "take start" : (second == 5 ? "take end" : "outro"));
            marker->mTime = CTimeInfo::samples(second * (UInt64) kRate, kRate);
            mMarkup.addMarker(marker);
        }
        // The item runs from 2 s for 3 s, so it ends at 5 s (96000 + 144000 = 240000 samples) and
        // both its edges fall exactly on markers.
        mItemStart = CTimeInfo::samples(2 * (UInt64) kRate, kRate);
        mItemDuration = CTimeInfo::samples(3 * (UInt64) kRate, kRate);
    }

    // Works for whatever has a start time and a duration; the fade, the loop and the region all
    // get the same range through it.
    template <typename TItem> void place(TItem& item)
    {
        item.mStartTime = mItemStart;
        item.mDuration = mItemDuration;
    }

    SInstalledColorRegistry mColors;
    SPictureTest mPicture{"editor sheets"};
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMarkup;
    // At 480000 samples the limit lies beyond the last marker at 8 s and the item's end at 5 s.
    CTimeInfo mMaxDuration = CTimeInfo::samples(10 * (UInt64) kRate, kRate);
    CTimeInfo mItemStart;
    CTimeInfo mItemDuration;
    SAudioEditActionUIInfo mInfo{};
};

const std::vector<const char*> kButtons = {"okButton", "cancelButton"};

// Takes the first list by value, so the shared lists stay as they are while each sheet adds its
// own names.
std::vector<const char*> sWith(std::vector<const char*> names, const std::vector<const char*>& more)
{
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// Built at start-up from kButtons, which has to stay defined above it: within one source file such
// objects are initialized in order of definition.
const std::vector<const char*> kRange = sWith(kButtons, {"startTextField", "startMarkersPopUpButton", "endTextField",
                                                         "endMarkersPopUpButton", "durationTextField"});

} // namespace

TEST_F(AudioEditSheetsPictureTests, TheEditorSheetsRender)
{
    CFade fade;
    place(fade);
    fade.mType = CFade::kTypeLinearIn;
    // Bits 0, 1 and 3 are set, so the fade covers three of its four channels and leaves out index
    // 2.
    fade.mChannelBitmap = 0b1011;
    fade.mChannelCount = 4;
    // Declared after the fade it points to, so the window is destroyed first; the loop and its
    // window below follow the same order.
    AudioEditActionFadePropertiesWindow fadeWindow;
    fadeWindow.setupWithAudioEditActionUIInfo(&mInfo, {&mSettings, nullptr, &fade, &mMarkup, &mMaxDuration, 4,
                                                       nullptr});
    mPicture.renderShown(fadeWindow, "fade properties on 4 channels",
                         sWith(kRange, {"removeButton", "typePopUpButton", "channelIndex0CheckBox",
                                        "channelIndex1CheckBox", "channelIndex2CheckBox", "channelIndex3CheckBox"}));

    CLoop loop;
    place(loop);
    loop.mName = CString("chorus loop");
    loop.mType = CLoop::kTypeForward;
    loop.mPlayCount = 4;
    AudioEditActionLoopPropertiesWindow loopWindow;
    loopWindow.setupWithAudioEditActionUIInfo(&mInfo, {&mSettings, nullptr, &loop, &mMarkup, &mMaxDuration, nullptr});
    mPicture.renderShown(loopWindow, "loop properties",
                         sWith(kRange, {"nameTextField", "typePopUpButton", "playCountTextField"}));

    // Both markers still belong to the markup. Handing over a second one is what gives the sheet
    // its name2 and time2 fields.
    auto* marker = mMarkup.getMarkers()[0];
    auto* second = mMarkup.getMarkers()[1];
    AudioEditActionMarkerPropertiesWindow markerWindow;
    markerWindow.setupWithAudioEditActionUIInfo(&mInfo, {&mSettings, nullptr, marker, second, &mMarkup,
                                                         &mMaxDuration, nullptr});
    mPicture.renderShown(markerWindow, "marker properties",
                         sWith(kButtons, {"removeButton", "name1TextField", "time1TextField", "name2TitleTextField",
                                          "name2TextField", "time2TitleTextField", "time2TextField"}));

    // Made on the heap because the markup keeps it from addRegion on, whereas the fade and the
    // loop are locals handed to their sheets without being added.
    auto* region = new CRegion();
    place(*region);
    region->mName = CString("take 1");
    mMarkup.addRegion(region);
    AudioEditActionRegionPropertiesWindow regionWindow;
    regionWindow.setupWithAudioEditActionUIInfo(&mInfo, {&mSettings, nullptr, region, &mMarkup, &mMaxDuration,
                                                         nullptr});
    mPicture.renderShown(regionWindow, "region properties", sWith(kRange, {"removeButton", "nameTextField"}));

    // This sheet takes the markup and settings directly, with no action info, and its two pop-ups
    // stand for the range's edges without text fields.
    SelectionSetBetweenMarkersSpecifiedWindow betweenWindow;
    betweenWindow.setupWithMediaFileMetadata(mMarkup, mSettings);
    mPicture.renderShown(betweenWindow, "select between markers",
                         sWith(kButtons, {"startMarkersPopUpButton", "endMarkersPopUpButton"}));
}
