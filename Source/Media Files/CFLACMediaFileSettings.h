// The FLAC files' settings: the MP4 files' layouts, with "flac" for extension choice 0.

#pragma once

#include "CMP4MediaFileSettings.h"

class CFLACMediaFileSettings : public CMP4MediaFileSettings {
public:
    explicit CFLACMediaFileSettings(const CData& data) : CMP4MediaFileSettings(data, CString("flac")) {}
};
