/*
 * Translates the spotter's progress events for the base progress window. The table below names the
 * event parameters, and getCountedProgress uses it with the localized message format to build the
 * record that is displayed.
 */
#include "RegionSpotterProgressWindow.h"

#include "CRegionSpotter.h"
#include "JobProgressEvents.h"

namespace {

using S = CRegionSpotter;

// Filled by position, so the order must follow the struct. In each pair the full amount comes
// before the amount written, first for the item and then for the whole job.
const SCountedProgressParameters kParameters = {S::kItemIndexParameter, S::kItemCountParameter,
                                                S::kStatusParameter, 0,
                                                S::kItemDurationParameter, S::kItemWrittenParameter,
                                                S::kTotalParameter, S::kWrittenParameter};

} // namespace

RegionSpotterProgressWindow::RegionSpotterProgressWindow(QWidget* parent) :
        JobProgressWindow(parent, "RegionSpotterUI", false)
{
}

void RegionSpotterProgressWindow::updateUIFromEvent(const CEvent& event)
{
    updateUIProgress(JobProgressEvents::getCountedProgress(event, kParameters, "RegionSpotterUI",
                                                           "progressWindowMessageFormat"));
}
