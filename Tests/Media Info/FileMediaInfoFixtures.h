// Files for the tests of records that hold files: one 24-bit 'NONE' audio track at 48000 Hz.

#pragma once

#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CString.h"
#include "CTimeInfo.h"

inline CFileMediaInfo* newWaveFile(const char* name, UInt64 seconds = 2, UInt16 channels = 1)
{
    auto* file = new CFileMediaInfo(nullptr);
    file->setFilename(CString(name));
    file->setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(24);
    track->setSampleRate(48000.0f);
    track->setChannels(channels);
    track->getDuration().setSampleRate(48000.0f);
    track->getDuration().setSampleCount(seconds * 48000);
    return file;
}
