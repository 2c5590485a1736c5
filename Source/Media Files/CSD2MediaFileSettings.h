// The Sound Designer II files' settings: the MP4 files' layouts, with "sd2" for extension choice 0.

#pragma once

#include "CMP4MediaFileSettings.h"

class CSD2MediaFileSettings : public CMP4MediaFileSettings {
public:
    explicit CSD2MediaFileSettings(const CData& data) : CMP4MediaFileSettings(data, CString("sd2")) {}
};
