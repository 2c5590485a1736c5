// The compact picture of one audio track's waveform: for every block of a fixed number of sample frames, the
// lowest and highest sample over all channels as a pair of signed bytes, 127 standing for full scale. Writers and
// the analyzer build it block by block; tracks keep it in their dictionary form.
//
// A stored form is read tolerantly: a "samplesPerBlock" of 0 means the default, and a "numBlocks" beyond the
// pairs of "data" is cut to them. Adding samples from a block that holds fewer than frameCount x channels samples,
// with no channel or more than 255, or with a sample size other than 8 to 32 bits, is a programming error.

#pragma once

#include "BasicTypes.h"
#include "CSmallBlocks.h"

class CAudioData;
class CData;
class CDictionaryX;
class CDocumentContext;
struct CAudioWaveformOverviewInternals;

class CAudioWaveformOverview : public Host::CSmallBlockObject {
public:
    enum : UInt32 { kDefaultSamplesPerBlock = 256 };

    // An empty dictionary gives an empty overview; the default must be at least 1.
    CAudioWaveformOverview(const CDictionaryX& dictionary, UInt32 defaultSamplesPerBlock);
    CAudioWaveformOverview(const CAudioWaveformOverview&) = delete;
    ~CAudioWaveformOverview();

    CAudioWaveformOverview& operator=(const CAudioWaveformOverview& other);

    // Interleaved Float32 samples.
    void addFloatSamples(const CAudioData& block, UInt16 channelCount);
    // Interleaved signed integers of bitsPerSample / 8 bytes; offset-binary data must be made signed first.
    void addIntegerSamples(const CAudioData& block, UInt8 bitsPerSample, UInt16 channelCount, bool bigEndian);
    // For a caller that finds a run's extremes in a pass of its own: the frames the open block still takes, and a
    // run of Float32 frames no longer than that, given by its lowest and highest sample with NaN counted as silence.
    UInt32 getFramesLeftInBlock() const;
    void addFloatRun(UInt32 frameCount, Float32 lowest, Float32 highest);
    // Appends the open block's pair when it has counted a frame.
    void closeBlock();

    // These close the open block first.
    const CData& getData();
    void getFormatInfo(UInt32& samplesPerBlock, UInt32& bitsPerValue, UInt32& valuesPerBlock, UInt32& blockCount);
    CDictionaryX getDictionary(const CDocumentContext& documentContext);

    // Completed blocks only.
    UInt32 getBlockCount() const;
    // Over the completed blocks that cover the range, as fractions of full scale; 0 and 0 past the last one.
    void getMinMaxValues(UInt32 firstSample, UInt32 sampleCount, Float32& minimum, Float32& maximum) const;

private:
    // Feeds the frames in runs that each stay inside the open block, taking each run by its extreme values.
    template <typename MinMaxOfRun> void addFrames(UInt32 frameCount, MinMaxOfRun minMaxOfRun);

    CAudioWaveformOverviewInternals* mInternals;
};
