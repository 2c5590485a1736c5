// The Ogg files' settings: the MP4 files' layouts, with "ogg" for extension choice 0.

#pragma once

#include "CMP4MediaFileSettings.h"

class COggMediaFileSettings : public CMP4MediaFileSettings {
public:
    explicit COggMediaFileSettings(const CData& data) : CMP4MediaFileSettings(data, CString("ogg")) {}
};
