// The waveform of one audio source over a range of samples, drawn into an RGBA8888 bitmap: an audio track's stored
// overview (always as one min/max column per pixel), or one channel, or the mix of all, of the editor's working
// file (as columns, or, below the working file's finest overview step per pixel, as a polyline through the
// samples, with 4 x 4 squares on them when they lie more than 4 pixels apart). An empty range shows the background
// and the centre line; columns and polylines are drawn on transparent pixels. Every setter redraws at once.
//
// A range past the source's duration is a programming error (fatal path) and is not stored. The source is not
// owned and must outlive the bitmap. Main thread only.

#pragma once

#include "CBitmap.h"

class CAudioTrackMediaInfo;
class CColor;
class CEditMediaFile;
struct CAudioWaveformBitmapInternals;

class CAudioWaveformBitmap : public CBitmap {
public:
    enum : UInt16 { kAllChannels = 0xFFFF };

    CAudioWaveformBitmap(const TSize<SInt32>& size, const CColor& backgroundColor, const CColor& waveformColor,
                         CAudioTrackMediaInfo* audioTrack);
    // Channel kAllChannels mixes every channel.
    CAudioWaveformBitmap(const TSize<SInt32>& size, const CColor& backgroundColor, const CColor& waveformColor,
                         CEditMediaFile* editMediaFile, UInt16 channel);
    CAudioWaveformBitmap(const CAudioWaveformBitmap&) = delete;
    CAudioWaveformBitmap& operator=(const CAudioWaveformBitmap&) = delete;
    ~CAudioWaveformBitmap() override;

    void setDisplaySamples(UInt64 start, UInt64 count);
    // After an edit: the new range is checked against the new duration; where the edit lay does not matter.
    void samplesAdded(UInt64 position, UInt64 count, UInt64 newStart, UInt64 newCount);
    void samplesRemoved(UInt64 position, UInt64 count, UInt64 newStart, UInt64 newCount);
    void redraw();
    void setVerticalScale(Float32 verticalScale);

    UInt64 getDisplayStart() const;
    UInt64 getDisplayCount() const;
    // The pixel of a sample; negative before the range, the width at or past its end. Centred moves it half a step
    // to the left.
    SInt32 getPixelForSample(UInt64 sample, bool centred) const;
    // Within the range.
    UInt64 getSampleForPixel(SInt32 x) const;

private:
    void drawEmpty();
    void drawColumns();
    void drawSamples();
    bool getMinMax(UInt64 start, UInt64 count, Float32& minimum, Float32& maximum) const;
    // The shown value of the sample, 0 where none can be read.
    Float32 getSampleValue(UInt64 position, bool& available) const;

    CAudioWaveformBitmapInternals* mInternals;
};
