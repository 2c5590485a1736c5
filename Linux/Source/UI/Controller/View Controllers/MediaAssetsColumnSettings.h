// The column settings every asset list of a window kind shares: one set for the search windows, one for the
// audio-convert windows, each read once from its preference key and alive until the program ends. The default
// columns are added at launch, before any list opens; an item the registry does not know is skipped, and an item
// added twice keeps its first view info. Qt-free.

#pragma once

#include "BasicTypes.h"

class CMetadataItemViewInfos;
class CQFMetadataRegistry;

// Never null; built on the first call from any thread, used on the main thread afterwards.
CMetadataItemViewInfos* getSearchColumnSettings();
CMetadataItemViewInfos* getConvertColumnSettings();

// The default columns of each window kind, in their order, with their flags and widths, from the registry.
void sAddConvertColumnSettings(CMetadataItemViewInfos& viewInfos, const CQFMetadataRegistry& registry);
void sAddSearchColumnSettings(CMetadataItemViewInfos& viewInfos, const CQFMetadataRegistry& registry);

// Once at launch, after the media start-up: the shared default width and both shared sets' default columns.
void sSetupMetadata();
