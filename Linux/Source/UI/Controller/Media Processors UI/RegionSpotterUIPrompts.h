// The region spotter's prompts on the window that started it: the alerts of the strings table
// "RegionSpotterUI", each hiding the spotter's progress sheet first; whatever the answer, the spotting stops
// after it ('RSp3' follows).

#pragma once

#include "JobPrompts.h"
#include "RegionSpotterUI.h"

class RegionSpotterUIPrompts : public CRegionSpotterUIInterface {
public:
    enum EOperation : UInt32 { kStopAfterPrompt };

    // Makes the program's prompts the spotter's.
    static void install();
    static const SJobPromptRow* getRows(size_t& count);
    static void reply(CRegionSpotter& spotter, const SJobPromptAnswer& answer);

    // The windows outlive the spotters they hand the record to.
    void retainObjects(const SRegionSpotterUIInfo&) override {}
    void releaseObjects(const SRegionSpotterUIInfo&) override {}
    void hideSheet(const SRegionSpotterUIInfo& info) override;
    void showAlert(const SRegionSpotterUIInfo& info, CRegionSpotter& spotter,
                   const SRegionSpotterPrompt& prompt) override;
};
