// Runs a range of the working file, on all its channels, through a chain ending in one processing unit, and puts
// what came out in place of the range: the reader feeds the unit, the unit feeds a writer into the working file's
// pending blocks, one writer buffer per call, and at the end of the data the range is deleted (its markup stays)
// and the written blocks are spliced in at its start. Until then the working file's content is untouched. A
// failure of the splice after the delete leaves the content changed: the session's discard of the undo state
// restores it. Deleting the processor frees the whole chain.

#pragma once

#include "CAudioEditAction.h"

#include <memory>

class CAudioPlugin;
class CEditMediaFile;
class CEditMediaFileWriterOutputUnit;
class CMPU;
class COutputUnitMPU;

struct SAudioEditActionRangeProcessor {
    SAudioEditActionRangeProcessor() = default;
    SAudioEditActionRangeProcessor(const SAudioEditActionRangeProcessor&) = delete;
    SAudioEditActionRangeProcessor& operator=(const SAudioEditActionRangeProcessor&) = delete;
    ~SAudioEditActionRangeProcessor();

    // A reader of the range on all channels in front of the unit, at the working file's format; the read range
    // is set and the chain logged. An error deletes the reader; the unit stays the caller's.
    static SError connectReader(CEditMediaFile& file, UInt64 position, UInt64 count, CMPU* unit,
                                COutputUnitMPU* outputUnit);

    bool isSetUp() const { return mOutputUnit != nullptr; }
    // Takes the unit: the writer after it, the reader in front of it. An error frees what was made.
    SError setUp(SAudioEditActionContext* context, const SAudioEditActionStepInfo& stepInfo, CMPU* unit);
    // One buffer; at the end of the data the range is replaced, the views are told and isDone is set. The step's
    // done count grows by what was pulled; mTotalCount becomes what was written, and mDurationChanged is set when
    // that differs from the range (a plug-in with a tail).
    SError work(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, bool& isDone);

    // Test hook: asked after the range was deleted; an error stands for a splice that failed.
    using FSpliceHook = SError (*)();
    static void setSpliceHook(FSpliceHook hook);

    CEditMediaFileWriterOutputUnit* mOutputUnit = nullptr;
};

// The internals of an action that runs its range through one plug-in: the plug-in, made when processing starts
// unless the action was given one, hosted in a plug-in unit between reader and writer. The processing step takes
// the run as its user data; a plug-in that cannot process (one not found) fails it with 'Core' '!imp'.
struct SAudioEditActionPluginRun {
    virtual ~SAudioEditActionPluginRun() = default;

    // Sets mPlugin for the range; an action that was given its plug-in has nothing to do.
    virtual void makePlugin(const SAudioEditActionStepInfo& stepInfo) {}
    // The action's result flags, once the range was replaced.
    virtual void setResultFlags(SAudioEditActionStepInfo& stepInfo) = 0;

    static SError sProcessStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                               UInt32& status);
    // The built-in gain plug-in with one gain per channel: the gain where the bitmap's bit is set, 1.0 elsewhere.
    static std::unique_ptr<CAudioPlugin> makeChannelGainPlugin(UInt16 channelCount, UInt64 channelBitmap,
                                                               Float32 gain);

    // The run of a step's or a completion's user data, as the subclass that made it.
    template <typename TRun = SAudioEditActionPluginRun> static TRun& of(void* userData)
    {
        return static_cast<TRun&>(*static_cast<SAudioEditActionPluginRun*>(userData));
    }
    // This run as the action's user data.
    void* asUserData() { return this; }

    CAudioEditAction* mAction = nullptr;
    // Declared before the processor, whose chain resets the plug-in when it goes.
    std::unique_ptr<CAudioPlugin> mPlugin;
    SAudioEditActionRangeProcessor mProcessor;
};
