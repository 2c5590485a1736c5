// The format converter that pipelines insert between two units whose formats do not match. It owns one inner unit
// over the host's converter, made by setup through the maker that the host's adapters register at start-up, and
// forwards the pipeline's operations to it, so that the inner unit pulls straight from the real source and the
// pipeline log shows the converter's lines in this unit's place. Connecting or reading before a successful setup is
// a programming error (fatal path).

#pragma once

#include "CMPU.h"

class CConverterAudioMPU : public CAudioMPU {
public:
    // A unit converting between the two formats, set up; null with the error when it cannot be made.
    using FMakeConverter = CAudioMPU* (*)(const CAudioTrackMediaInfo& sourceFormat,
                                          const CAudioTrackMediaInfo& destinationFormat, SError& error);
    // Answered by setup while no maker is registered.
    static constexpr SError kNoConverterError = makeError('CvMP', 1);

    static void setConverterMaker(FMakeConverter maker) { sMakeConverter = maker; }

    CConverterAudioMPU();
    ~CConverterAudioMPU() override;

    // On failure the inner unit is deleted and its error returned.
    SError setup(const CAudioTrackMediaInfo& sourceFormat, const CAudioTrackMediaInfo& destinationFormat);

    void setAudioTrackInSource(UInt32 input, CMPU* source, UInt32 sourceOutput) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void logAudioPipeline(UInt32 input, UInt32 indent) override;
    // Writes nothing: the inner unit's lines stand in for it.
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void resetPipeline() override;
    void reset() override;

private:
    CAudioMPU* getInner(const char* method) const;

    static inline FMakeConverter sMakeConverter = nullptr;

    CAudioMPU* mInner;
};
