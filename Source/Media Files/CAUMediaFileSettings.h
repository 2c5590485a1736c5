// The AU files' settings: the MP4 files' layouts, with "au" for extension choice 0.

#pragma once

#include "CMP4MediaFileSettings.h"

class CAUMediaFileSettings : public CMP4MediaFileSettings {
public:
    explicit CAUMediaFileSettings(const CData& data) : CMP4MediaFileSettings(data, CString("au")) {}
};
