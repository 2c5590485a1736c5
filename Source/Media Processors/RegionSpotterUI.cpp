#include "RegionSpotterUI.h"

#include "CLogServices.h"
#include "CRegionSpotter.h"

namespace {

CRegionSpotterUIInterface* sInterface = nullptr;

void sAsk(const SRegionSpotterUIInfo& info, CRegionSpotter& spotter, const SRegionSpotterPrompt& prompt,
          const CString& warning)
{
    if (sInterface == nullptr) {
        CLogServices::logWarning(warning, CString("spotting regions"), __FILE__, "sAsk", __LINE__);
        spotter.finishOnNextPass();
        return;
    }
    sInterface->hideSheet(info);
    sInterface->showAlert(info, spotter, prompt);
}

} // namespace

void RegionSpotterUI::setInterface(CRegionSpotterUIInterface* interface)
{
    sInterface = interface;
}

SRegionSpotterUIInfo* RegionSpotterUI::copyInfo(const SRegionSpotterUIInfo& info)
{
    auto* copy = new SRegionSpotterUIInfo(info);
    if (sInterface != nullptr)
        sInterface->retainObjects(*copy);
    return copy;
}

void RegionSpotterUI::freeInfo(SRegionSpotterUIInfo* info)
{
    if (info == nullptr)
        return;
    if (sInterface != nullptr)
        sInterface->releaseObjects(*info);
    delete info;
}

void RegionSpotterUI::showRegionSpotterApplicationNotRunningAlert(const SRegionSpotterUIInfo& info,
                                                                  CRegionSpotter& spotter,
                                                                  const CString& applicationName)
{
    sAsk(info, spotter, {CString("applicationNotRunning"), CString("<APPNAME>"), applicationName},
         applicationName + CString(" is not running"));
}

void RegionSpotterUI::showRegionSpotterMissingFileAlert(const SRegionSpotterUIInfo& info, CRegionSpotter& spotter,
                                                        const CString& fileName)
{
    sAsk(info, spotter, {CString("cantFindFile"), CString("<FILENAME>"), fileName},
         CString("Cannot find the file ") + fileName);
}
