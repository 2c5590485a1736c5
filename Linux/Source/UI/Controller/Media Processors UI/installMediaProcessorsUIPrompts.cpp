/*
 * Chains the four prompt classes' own install calls, so one call at startup covers processor,
 * copier, player and spotter alike.
 */
#include "installMediaProcessorsUIPrompts.h"

#include "MediaAssetCopierUIPrompts.h"
#include "MediaAssetPlayerUIPrompts.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "RegionSpotterUIPrompts.h"

void installMediaProcessorsUIPrompts()
{
    MediaAssetProcessorUIPrompts::install();
    MediaAssetCopierUIPrompts::install();
    MediaAssetPlayerUIPrompts::install();
    RegionSpotterUIPrompts::install();
}
