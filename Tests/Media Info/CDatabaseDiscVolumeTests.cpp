/*
 * Puts disc images into the disc monitor and checks that each becomes a mounted volume with the
 * expected name, then takes it out and checks that the same volume is unmounted. A recorder
 * collects the volume events, while each step polls the monitor and runs the main loop once, so
 * that an event has arrived before the test looks. The reference carried by the mount event is the
 * key to the volume and must come back in the unmount event.
 */
#include "CDImages.h"
#include "CDatabase.h"
#include "CDiscMonitor.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CRunLoop.h"

#include <gtest/gtest.h>

namespace {

class SVolumeEvents : public CEventHandler {
public:
    SVolumeEvents()
    {
        const UInt64 events[] = {((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeMountedKind,
                ((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeUnmountedKind};
        CEvent::registerHandler(events, 2, this);
    }
    ~SVolumeEvents() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // Events without a volume reference are accepted but not recorded, so the size checks
        // below count only events that name a volume.
        if (event.hasParameter(CDatabase::kVolumeReferenceParameter)) {
            SInt16 reference = 0;
            event.getParameter(CDatabase::kVolumeReferenceParameter, 'shor', sizeof(reference), &reference);
            mEvents.emplace_back(event.getKind(), reference);
        }
        return kNoError;
    }

    std::vector<std::pair<OSType, SInt16>> mEvents;
};

// Polls at once, then lets the main loop deliver what the poll posted.
void sPollAndDeliver()
{
    Host::CDiscMonitor::pollNow();
    Host::CRunLoop::getMain().runOnePass();
}

} // namespace

TEST(CDatabaseDiscVolumeTests, AnInsertedDiscMountsAVolumeNamedByItsTitle)
{
    CDatabase::startWatchingVolumes();
    SCDScratchFolder folder;
    SVolumeEvents events;
    struct SCase {
        SCDImage mImage;
        const char* mName;
    };
    // A disc without a title falls back to "Audio CD", and the control character in the third
    // title becomes an underscore.
    const SCase cases[] = {{sDiscA(), "Ocean Recordings"}, {sEvenDisc(2, 100), "Audio CD"},
            {sEvenDisc(2, 100, "Tide\x01Pools"), "Tide_Pools"}};
    int number = 0;
    for (const SCase& row : cases) {
        std::string cuePath = sWriteCDImage(folder.mPath, "disc" + std::to_string(number++), row.mImage);
        Host::CDiscMonitor::insertImage(cuePath);
        sPollAndDeliver();
        ASSERT_EQ(events.mEvents.size(), 1u) << row.mName;
        EXPECT_EQ(events.mEvents[0].first, CDatabase::kVolumeMountedKind);
        SInt16 reference = events.mEvents[0].second;
        Host::CDiscMonitor::SVolume volume;
        ASSERT_TRUE(Host::CDiscMonitor::getVolume(reference, volume));
        EXPECT_EQ(volume.mName, row.mName);
        EXPECT_EQ(volume.mFileSystemID, 0x4A48);

        Host::CDiscMonitor::removeImage(cuePath);
        sPollAndDeliver();
        ASSERT_EQ(events.mEvents.size(), 2u);
        EXPECT_EQ(events.mEvents[1], std::make_pair(CDatabase::kVolumeUnmountedKind, reference));
        // Cleared so that the exact sizes, 1 after the mount and 2 after the unmount, hold for the
        // next row too.
        events.mEvents.clear();
    }
}
