// The database's background analysis: the analyzer the processing pipeline makes, and its progress relayed.

#include "CDatabaseInternals.h"

#include "CEvent.h"
#include "CMediaAsset.h"
#include "CPreferences.h"
#include "CString.h"

#include <limits>

using namespace DatabaseInternals;

namespace {

// The background analyzer's events.
constexpr OSType kAnalyzerProgressKind = 'MAA2';
constexpr OSType kAnalyzerFinishedKind = 'MAA4';
constexpr OSType kAnalyzerFractionParameter = 'MAA1';

struct SBackgroundAnalysis {
    CDatabase::SAnalyzerProcs mProcs;
    CThreadX* mAnalyzer = nullptr;
};

// Made on first use, so it is ready for callers that run during static initialisation, and never
// deleted, so it stays usable while the program exits.
SBackgroundAnalysis& sAnalysis()
{
    static SBackgroundAnalysis* sAnalysisState = new SBackgroundAnalysis;
    return *sAnalysisState;
}

bool sIsAnalyzingInBackground()
{
    return CPreferences::getUInt32(CDatabase::kAnalyzeInBackgroundPref, CString()) == 1;
}

// Listeners get an event of the database's own kind with the same status text and fraction. The
// analyzer's event must carry the status object, which is dereferenced directly.
void sRelayAnalyzerProgress(const CEvent& event)
{
    Float32 fraction = 0.0f;
    event.getParameter(kAnalyzerFractionParameter, 'sing', sizeof(fraction), &fraction);
    CEvent relayed(CDatabase::kAnalysisProgressKind);
    relayed.setStringParameter(kStatusParameter,
            *static_cast<const CString*>(event.getObjectParameter(kStatusParameter)));
    relayed.setParameter(kProgressParameter, 'sing', sizeof(fraction), &fraction);
    relayed.sendToRegisteredHandlers(nullptr);
}

} // namespace

void DatabaseInternals::sQueueForAnalysis(const CMediaAssetArray& mediaAssets)
{
    CThreadX* analyzer = CDatabase::getBackgroundAnalyzer();
    if (analyzer == nullptr)
        return;
    // Assets are handed over even while the preference is off; the analyzer is just not woken for
    // them.
    if (!mediaAssets.isEmpty())
        sAnalysis().mProcs.mAddMediaAssets(*analyzer, mediaAssets);
    if (sIsAnalyzingInBackground())
        analyzer->sleepFor(0.0);
}

// Compares with the stored pointer so that asking does not create an analyzer. Before one exists
// that pointer is null, and without the first test a null sender would match it.
bool DatabaseInternals::sIsFromAnalyzer(const void* sender)
{
    return (sender != nullptr) && (sender == sAnalysis().mAnalyzer);
}

// True means the event was dealt with here; false leaves it to the caller.
bool DatabaseInternals::sHandleAnalyzerEvent(const CEvent& event)
{
    switch (event.getKind()) {
        case kAnalyzerProgressKind:
            sRelayAnalyzerProgress(event);
            return true;
        case kAnalyzerFinishedKind:
            sSendEvent(CDatabase::kAnalysisFinishedKind, 0, nullptr);
            return true;
        default:
            return false;
    }
}

const SUInt32Pref CDatabase::kAnalyzeInBackgroundPref("databaseAnalyzeAssetsInBackground", 1);

// Needed before the first request for the analyzer. Later procs do not replace an analyzer that
// already exists.
void CDatabase::setBackgroundAnalyzerProcs(const SAnalyzerProcs& procs)
{
    sAnalysis().mProcs = procs;
}

// Makes the analyzer on the first call that finds a create proc and returns the same one from then
// on; without a proc the result is null, which callers have to check.
CThreadX* CDatabase::getBackgroundAnalyzer()
{
    SBackgroundAnalysis& analysis = sAnalysis();
    if ((analysis.mAnalyzer == nullptr) && (analysis.mProcs.mCreate != nullptr)) {
        analysis.mAnalyzer = analysis.mProcs.mCreate();
        // As one made at start-up would have by now, it waits until it is woken.
        analysis.mAnalyzer->sleepUntil(std::numeric_limits<Float64>::infinity());
    }
    return analysis.mAnalyzer;
}

void CDatabase::startBackgroundAnalysis()
{
    // The preference is tested first, so no analyzer is created while background analysis is off.
    if (!sIsAnalyzingInBackground() || (getBackgroundAnalyzer() == nullptr))
        return;
    // The handler is set before the queueing below wakes the analyzer, so its first events already
    // have a receiver.
    getBackgroundAnalyzer()->setEventHandler(&sHandler());
    CMediaAssetArray pending;
    for (CMediaAsset* mediaAsset : getAllMediaAssets())
        if (sAnalysis().mProcs.mNeedsAnalysis(*mediaAsset))
            pending.add(mediaAsset);
    // Called even with nothing pending, since this is also what wakes an analyzer put to sleep by
    // stopBackgroundAnalysis.
    sQueueForAnalysis(pending);
}

void CDatabase::stopBackgroundAnalysis()
{
    sSendEvent(kAnalysisPausedKind, 0, nullptr);
    // The analyzer is kept and only sleeps without end, so starting again reuses it. One that was
    // never made is not created just to be stopped.
    if (sAnalysis().mAnalyzer != nullptr)
        sAnalysis().mAnalyzer->sleepUntil(std::numeric_limits<Float64>::infinity());
}

void CDatabase::setBackgroundAnalysisFromPreferences()
{
    if (sIsAnalyzingInBackground())
        startBackgroundAnalysis();
    else
        stopBackgroundAnalysis();
}
