// What the tests of the editor's item commands, submenus and spotting share: an editor over a ten-second stereo
// ramp at 44.1 kHz whose markup they fill with fades, loops, markers and regions.

#pragma once

#include "SAudioEditWindowFixture.h"

#include "StringsTable.h"

#include <QAction>
#include <QMenu>

namespace AudioEditWindowFixture {

class SAudioEditItemsTest : public SAudioEditWindowTest {
protected:
    static constexpr Float32 kRate = 44100.0F;
    static constexpr UInt64 kTenSeconds = 441000;

    CMediaFileMetadata& metadata() const { return *session().getMediaFileMetadata(); }
    CTimeInfo seconds(double count) const { return samples((UInt64) (count * kRate)); }

    CFade* addFade(double start, double duration, UInt32 type = CFade::kTypeLinearIn)
    {
        auto* fade = new CFade();
        fade->mType = type;
        fade->mStartTime = seconds(start);
        fade->mDuration = seconds(duration);
        fade->mChannelBitmap = 3;
        fade->mChannelCount = 2;
        metadata().addFade(fade);
        return fade;
    }
    CLoop* addLoop(const char* name, double start, double duration)
    {
        return addSpan(&CMediaFileMetadata::addLoop, name, start, duration);
    }
    CMarker* addMarker(const char* name, double time)
    {
        auto* marker = new CMarker();
        marker->mName = CString(name);
        marker->mTime = seconds(time);
        metadata().addMarker(marker);
        return marker;
    }
    CRegion* addRegion(const char* name, double start, double duration)
    {
        return addSpan(&CMediaFileMetadata::addRegion, name, start, duration);
    }
    // A loop or a region.
    template <typename T>
    T* addSpan(void (CMediaFileMetadata::*add)(T*), const char* name, double start, double duration)
    {
        auto* item = new T();
        item->mName = CString(name);
        item->mStartTime = seconds(start);
        item->mDuration = seconds(duration);
        (metadata().*add)(item);
        return item;
    }
    // The submenu as the window fills it for the opening item's tag.
    std::unique_ptr<QMenu> filled(int tag)
    {
        auto menu = std::make_unique<QMenu>();
        mController->updateMenu(*menu, tag);
        return menu;
    }
    std::string localized(const char* key) const
    {
        return sText(StringsTable::get(AudioEditWindowController::kStringsTable).getString(CString(key)));
    }
    std::string undoName() const { return (session().getUndoName() != nullptr) ? sText(*session().getUndoName()) : ""; }
    UInt64 startSample() const { return settings().mSelectionStartTime.getSampleCount(); }
    UInt64 durationSample() const { return settings().mSelectionDuration.getSampleCount(); }
};

} // namespace AudioEditWindowFixture
