/*
 * Shows the region spotter's alerts and ends the spotter once one is answered. showAlert gives the
 * row table to JobPrompts::askRow, whose answer comes back to reply; sheet requests go to the
 * record's handler.
 */
#include "RegionSpotterUIPrompts.h"

#include "CRegionSpotter.h"
#include "RegionSpotterUIHandler.h"

#include <iterator>

namespace {

using M = RegionSpotterUIPrompts;

constexpr const char* kTable = "RegionSpotterUI";

// Both alerts have one button and lead to the same operation, so the answers stay 0 and reply need
// not look at them.
const SJobPromptRow sRows[] = {
    {"cantFindFile", "<FILENAME>", nullptr, false, 1, 0, M::kStopAfterPrompt, {0, 0, 0}},
    {"applicationNotRunning", "<APPNAME>", nullptr, false, 1, 0, M::kStopAfterPrompt, {0, 0, 0}},
};

} // namespace

RegionSpotterUIHandler* RegionSpotterUIHandler::getHandler(const SRegionSpotterUIInfo& info)
{
    // An unchecked cast: the record must hold a pointer to the RegionSpotterUIHandler itself.
    return static_cast<RegionSpotterUIHandler*>(info.mHandler);
}

void RegionSpotterUIPrompts::install()
{
    static RegionSpotterUIPrompts sPrompts;
    RegionSpotterUI::setInterface(&sPrompts);
}

const SJobPromptRow* RegionSpotterUIPrompts::getRows(size_t& count)
{
    count = std::size(sRows);
    return sRows;
}

void RegionSpotterUIPrompts::reply(CRegionSpotter& spotter, const SJobPromptAnswer&)
{
    spotter.finish(true);
}

void RegionSpotterUIPrompts::hideSheet(const SRegionSpotterUIInfo& info)
{
    if (RegionSpotterUIHandler* handler = RegionSpotterUIHandler::getHandler(info))
        handler->regionSpotterHideSheet(nullptr);
}

void RegionSpotterUIPrompts::showAlert(const SRegionSpotterUIInfo& info, CRegionSpotter& spotter,
                                       const SRegionSpotterPrompt& prompt)
{
    // The second value is empty because no row here has a second placeholder.
    JobPrompts::askRow(sRows, kTable, info.mWindow, prompt.mKey, prompt.mValue, CString(), spotter, reply);
}
