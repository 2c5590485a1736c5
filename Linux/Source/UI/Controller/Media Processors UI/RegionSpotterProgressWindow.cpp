#include "RegionSpotterProgressWindow.h"

#include "CEvent.h"
#include "CRegionSpotter.h"
#include "JobProgressEvents.h"
#include "LocalizedFormat.h"
#include "StringsTable.h"

RegionSpotterProgressWindow::RegionSpotterProgressWindow(QWidget* parent) :
        JobProgressWindow(parent, "RegionSpotterUI", false)
{
}

void RegionSpotterProgressWindow::updateUIFromEvent(const CEvent& event)
{
    using S = CRegionSpotter;
    using namespace JobProgressEvents;
    UInt32 index = getUInt32(event, S::kItemIndexParameter);
    UInt32 count = getUInt32(event, S::kItemCountParameter);
    SJobProgress progress;
    progress.mMessage = LocalizedFormat::format(
            StringsTable::getLocalizedString(CString("RegionSpotterUI"), CString("progressWindowMessageFormat")),
            {CString(index + 1), CString(count)});
    progress.mSourceNames = getText(event, S::kStatusParameter);
    progress.mAssetMaximum = (double) getUInt64(event, S::kItemDurationParameter);
    progress.mAssetValue = (double) getUInt64(event, S::kItemWrittenParameter);
    progress.mOverallMaximum = (double) getUInt64(event, S::kTotalParameter);
    progress.mOverallValue = (double) getUInt64(event, S::kWrittenParameter);
    progress.mAssetCount = count;
    updateUIProgress(progress);
}
