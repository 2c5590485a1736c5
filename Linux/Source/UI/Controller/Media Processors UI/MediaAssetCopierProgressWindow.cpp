#include "MediaAssetCopierProgressWindow.h"

#include "CEvent.h"
#include "CMediaAssetCopier.h"
#include "JobProgressEvents.h"
#include "LocalizedFormat.h"
#include "StringsTable.h"

MediaAssetCopierProgressWindow::MediaAssetCopierProgressWindow(QWidget* parent) :
        JobProgressWindow(parent, "MediaAssetCopierUI", true)
{
}

void MediaAssetCopierProgressWindow::updateUIFromEvent(const CEvent& event)
{
    using C = CMediaAssetCopier;
    using namespace JobProgressEvents;
    UInt32 index = getUInt32(event, C::kParameterFilesDone);
    UInt32 count = getUInt32(event, C::kParameterFileCount);
    SJobProgress progress;
    progress.mMessage = LocalizedFormat::format(
            StringsTable::getLocalizedString(CString("MediaAssetCopierUI"), CString("statusMessageTextFormat")),
            {CString(index + 1), CString(count)});
    progress.mSourceNames = getText(event, C::kParameterSourceName);
    progress.mDestinationNames = getText(event, C::kParameterDestinationName);
    progress.mAssetMaximum = (double) getUInt64(event, C::kParameterFileSize);
    progress.mAssetValue = (double) getUInt64(event, C::kParameterFileBytesDone);
    progress.mOverallMaximum = (double) getUInt64(event, C::kParameterByteCount);
    progress.mOverallValue = (double) getUInt64(event, C::kParameterBytesDone);
    progress.mAssetCount = count;
    updateUIProgress(progress);
}
