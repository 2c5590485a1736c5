/*
 * Shows a copy job's progress by translating a copier event into the counted progress that the
 * base window draws. The texts come from the same strings table that the constructor names.
 */
#include "MediaAssetCopierProgressWindow.h"

#include "CMediaAssetCopier.h"
#include "JobProgressEvents.h"

namespace {

using C = CMediaAssetCopier;

// The entries are matched by position, so their order has to follow the members of
// SCountedProgressParameters.
const SCountedProgressParameters kParameters = {C::kParameterFilesDone, C::kParameterFileCount,
                                                C::kParameterSourceName, C::kParameterDestinationName,
                                                C::kParameterFileSize, C::kParameterFileBytesDone,
                                                C::kParameterByteCount, C::kParameterBytesDone};

} // namespace

MediaAssetCopierProgressWindow::MediaAssetCopierProgressWindow(QWidget* parent) :
        JobProgressWindow(parent, "MediaAssetCopierUI", true)
{
}

void MediaAssetCopierProgressWindow::updateUIFromEvent(const CEvent& event)
{
    updateUIProgress(JobProgressEvents::getCountedProgress(event, kParameters, "MediaAssetCopierUI",
                                                           "statusMessageTextFormat"));
}
