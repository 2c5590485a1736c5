// The metadata family of iTunes libraries ('iTun', "iTunes", outside libraries), whose values the iTunes importer
// sets on the assets it brings in.

#pragma once

// On the shared registry: the family, then its 31 items in their order.
void sRegisterITunesMetadata();
