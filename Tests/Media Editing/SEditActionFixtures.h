// What the edit-action tests share: a context over a working file of their own, and an action whose steps are
// test code.

#pragma once

#include "CAudioDisplaySettings.h"
#include "CAudioEditAction.h"
#include "CMediaFileMetadata.h"
#include "SEditHarness.h"

#include <functional>
#include <memory>

namespace EditActionFixtures {

struct SEditContext {
    explicit SEditContext(UInt16 channels = 2, Float32 rate = 44100.0f) : mFile(sMakeEditMediaFile(channels, rate))
    {
        mContext.mEditMediaFile = mFile.get();
        mContext.mAudioDisplaySettings = &mSettings;
        mContext.mMediaFileMetadata = &mMetadata;
    }

    CTimeInfo samples(UInt64 count) const { return CTimeInfo(CTimeInfo::kFormatSamples, count, mFile->getSampleRate()); }

    std::unique_ptr<CEditMediaFile> mFile;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    SAudioEditActionContext mContext;
};

using FTestStep = std::function<SError(SAudioEditActionStepInfo& stepInfo, UInt32& status)>;

// Each call of its step runs the function; the action is deleted by whoever receives its end.
class CTestAction : public CAudioEditAction {
public:
    CTestAction(SAudioEditActionContext* context, FTestStep step) :
            CAudioEditAction(context, sStep, CString("Testing..."), this), mStep(std::move(step)) {}

    static SError sStep(SAudioEditActionContext*, SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
    {
        return static_cast<CTestAction*>(userData)->mStep(stepInfo, status);
    }

    FTestStep mStep;
};

} // namespace EditActionFixtures
