// Rips the CD assets that have no files yet, one disc at a time: it waits for a disc whose volume name is the
// current disc's, runs a conversion job over that disc's tracks into their library folders with the rip format,
// attaches every written file to its asset and ejects the disc when the job ends. A wrong or unnamed disc is
// ripped only when the user confirms it (CDRipperWindow). Main thread only.
//
// Events to the listener (class 'Cust', sent): 'MAR1' the state or the current disc changed; 'MAR2' the disc list
// or the current disc changed; 'MAR3' progress; 'MAR4' every CD asset has been ripped.

#pragma once

#include "CEventHandler.h"
#include "CMediaAssetArray.h"

class CMediaAssetProcessSettings;
class CString;
struct CMediaAssetCDRipperInternals;
struct SMediaAssetProcessorUIInfo;

class CMediaAssetCDRipper : public CEventHandler {
public:
    static constexpr OSType kKindStateChanged = 'MAR1';
    static constexpr OSType kKindDiscsChanged = 'MAR2';
    static constexpr OSType kKindProgress = 'MAR3';
    static constexpr OSType kKindAllRipped = 'MAR4';
    // Of 'MAR3'.
    static constexpr OSType kParameterFractionDone = 'MAR1';
    static constexpr OSType kParameterDoneText = 'MAR2';
    static constexpr OSType kParameterDiscFraction = 'MAR3';
    static constexpr OSType kParameterJobSpeed = 'MAR4';
    static constexpr OSType kParameterTrack = 'MAR5';
    static constexpr OSType kParameterPositionText = 'MAR6';
    static constexpr OSType kParameterTrackFraction = 'MAR7';
    static constexpr OSType kParameterTrackSpeed = 'MAR8';
    static constexpr OSType kParameterIndex = 'MAR9';
    enum : UInt32 { kStateWaiting = 1, kStateRipping = 2 };
    enum class EPrompt : UInt32 { kDiscNotAudioCD = 1, kUnknownDisc = 2, kDifferentDisc = 3 };

    // Ejects whatever disc is in the drive.
    CMediaAssetCDRipper(const CMediaAssetArray& cdAssets, void* windowController,
                        const SMediaAssetProcessorUIInfo* info, CEventHandler* listener);
    ~CMediaAssetCDRipper() override;

    SError handleEvent(const CEvent& event) override;

    // The window edits them in place.
    CMediaAssetProcessSettings& getProcessSettings();
    void saveProcessSettings();
    const TPtrArray<CString*>& getDiscNames() const;
    CString getCurrentDiscName() const;
    CString getCurrentDiscLibraryPath() const;
    UInt32 getState() const;
    void selectDisc(UInt32 index);
    // No 'Pro5' comes; the disc is ejected.
    void stopRipping();

    void replyToDiscNotAudioCD(UInt32 choice);
    void replyToUnknownDisc(UInt32 choice);
    void replyToDifferentDisc(UInt32 choice);
    // The reply arrives on the next pass of the main loop, if the ripper is then still alive.
    void postReply(EPrompt prompt, UInt32 choice);

private:
    CMediaAssetCDRipperInternals* mInternals;
};
