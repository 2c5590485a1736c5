/*
 * Reorders 5.1 audio without moving samples: the caller's six buffers are lined up in the source's
 * order, and the source then writes straight into them. Any other combination of buffer counts is
 * read into a work block and copied, with silence for the buffers that the input lacks. The input
 * and output formats supply the channel codes that choose the orders. Codes given through
 * setChannelMaps() are put back after each format change, since a connection may set formats that
 * carry only a count.
 */
#include "CChannelRemapperAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"

#include <cstring>
#include <memory>

namespace {

constexpr UInt32 kChannelCount = 6;

// The buffer index of L, R, C, Ls, Rs and LFE in each order.
struct SChannelOrder {
    UInt16 mChannels;
    UInt8 mIndexes[kChannelCount];
};

// Each row has to hold every index from 0 to 5 once, because readAudioData() uses it to fill all
// six targets; a repeated index would leave another target unset. In 0x0106, for example, LFE is
// buffer 3 and Ls is buffer 4. The first row is also the default that sResolveUnorderedSix()
// answers.
constexpr SChannelOrder kOrders[] = {
    {0x0106, {0, 1, 2, 4, 5, 3}},
    {0x0206, {0, 1, 4, 2, 3, 5}},
    {0x0306, {0, 2, 1, 3, 4, 5}},
    {0x0406, {1, 2, 0, 3, 4, 5}},
};

constexpr UInt8 kIdentity[kChannelCount] = {0, 1, 2, 3, 4, 5};

const SChannelOrder* sFindOrder(UInt16 channels)
{
    for (const SChannelOrder& order : kOrders)
        if (order.mChannels == channels)
            return &order;

    return nullptr;
}

// Codes outside the table keep the order.
const UInt8* sGetIndexes(UInt16 channels)
{
    const UInt8* indexes = CChannelRemapperAudioMPU::sGetSpeakerBuffers(channels);
    return (indexes != nullptr) ? indexes : kIdentity;
}

const TPtrArray<CAudioTrackMediaInfo*>& sGetOutFormats()
{
    // Built on the first call and shared by all instances from then on.
    static const TPtrArray<CAudioTrackMediaInfo*>& sFormats =
            CMPUSupport::makeFormatTable({CMPUSupport::newAudioFormat('NONE', 255, -10.0f, 0xFFFF, false),
                                          CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, false)});
    return sFormats;
}

// Silence as long as the frames of the model, in a buffer of the caller's own.
void sSetSilence(CAudioData& target, const CAudioData& model)
{
    // Room is made first, because the memset writes as many bytes as the model uses. The frame and
    // packet counts are copied too, so that this buffer ends where its neighbours do.
    target.setByteCapacity(model.getUsedByteCount(), false);
    std::memset(target.getBytes(), 0, model.getUsedByteCount());
    target.setUsedByteCount(model.getUsedByteCount());
    target.setFrameCount(model.getFrameCount());
    target.setPacketCount(model.getPacketCount());
}

// Whether each block of the view still views the memory of its target (a source may have given it a buffer of its
// own, or the caller may have moved its buffer).
bool sIsViewOf(const CAudioDataArray& view, CAudioData* const* targets)
{
    for (UInt32 index = 0; index < kChannelCount; index++) {
        const CAudioData& block = *view.getAudioData(index);
        // The capacity is compared as well as the address, since a buffer can change size and stay
        // at the same place.
        if ((block.getBytes() != targets[index]->getBytes()) ||
                (block.getByteCapacity() != targets[index]->getByteCapacity()))
            return false;
    }
    return true;
}

}

struct CChannelRemapperAudioMPUInternals {
    CChannelRemapperAudioMPUInternals() : mInputFormat(nullptr), mOutputFormat(nullptr) {}
    ~CChannelRemapperAudioMPUInternals() { delete mWorkBlock; }

    CAudioDataArray* mWorkBlock = nullptr;
    // Over the caller's buffers of the last read, kept while they stay where they are.
    std::unique_ptr<CAudioDataArray> mView;
    // Keeps the orders of setChannelMaps through the formats that connections set, which carry only counts.
    void keepChannelMaps()
    {
        // Until setChannelMaps() is called, the codes of the formats themselves apply. The
        // separate flag lets any pair of codes be kept, 0 included.
        if (!mHasChannelMaps)
            return;
        mInputFormat.setChannels(mSourceChannels);
        mOutputFormat.setChannels(mDestinationChannels);
    }

    CAudioTrackMediaInfo mInputFormat;
    CAudioTrackMediaInfo mOutputFormat;
    bool mHasChannelMaps = false;
    UInt16 mSourceChannels = 0;
    UInt16 mDestinationChannels = 0;
};

CChannelRemapperAudioMPU::CChannelRemapperAudioMPU() :
    CAudioMPU(1, 1), mInternals(new CChannelRemapperAudioMPUInternals)
{
}

CChannelRemapperAudioMPU::~CChannelRemapperAudioMPU()
{
    delete mInternals;
}

void CChannelRemapperAudioMPU::setChannelMaps(UInt16 sourceChannels, UInt16 destinationChannels)
{
    mInternals->mHasChannelMaps = true;
    mInternals->mSourceChannels = sourceChannels;
    mInternals->mDestinationChannels = destinationChannels;
    mInternals->keepChannelMaps();
}

bool CChannelRemapperAudioMPU::sIsRemapNeeded(UInt16 sourceChannels, UInt16 destinationChannels)
{
    // One known order is enough: 0x0106 to 0x0306 is a remap, and so is 0x0106 to a stereo code.
    // Equal codes are not, nor are two different codes that are both outside the table.
    return (sourceChannels != destinationChannels) &&
           ((sFindOrder(sourceChannels) != nullptr) || (sFindOrder(destinationChannels) != nullptr));
}

const UInt8* CChannelRemapperAudioMPU::sGetSpeakerBuffers(UInt16 channels)
{
    const SChannelOrder* order = sFindOrder(channels);
    return (order != nullptr) ? order->mIndexes : nullptr;
}

UInt16 CChannelRemapperAudioMPU::sResolveUnorderedSix(UInt16 channels)
{
    return (channels == kChannelCount) ? kOrders[0].mChannels : channels;
}

TPtrArray<CAudioTrackMediaInfo*> CChannelRemapperAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    // The list refers to the unit's own format, so it shows what the last format or channel map
    // call left there.
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mInputFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CChannelRemapperAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return sGetOutFormats();
}

void CChannelRemapperAudioMPU::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackInFormat(input, info);
    mInternals->mInputFormat = info;
    mInternals->keepChannelMaps();
}

void CChannelRemapperAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackOutFormat(output, info);
    mInternals->mOutputFormat = info;
    // The unit changes only the order of channels, so the input follows the output's format.
    // Without channel maps both sides then have the same code and nothing is reordered; a later
    // setAudioTrackInFormat() replaces the input side again.
    mInternals->mInputFormat = info;
    mInternals->keepChannelMaps();
}

void CChannelRemapperAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("ChannelRemapper Audio MPU (") +
                                    CAudioTrackMediaInfo::sGetChannelMapName(mInternals->mInputFormat.getChannels()) +
                                    CString(" to ") +
                                    CAudioTrackMediaInfo::sGetChannelMapName(mInternals->mOutputFormat.getChannels()) +
                                    CString(")"));
}

SError CChannelRemapperAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                               const SMPUReadRequest& request)
{
    UInt16 inputChannels = mInternals->mInputFormat.getChannels();
    UInt16 outputChannels = mInternals->mOutputFormat.getChannels();
    UInt16 inputCount = mInternals->mInputFormat.getChannelCount();
    // Without a real count (any, unknown) the input has as many buffers as the caller's block.
    UInt32 inputBuffers = ((inputCount > 0) && (inputCount < 256)) ? inputCount : buffers.getAudioDataCount();
    if ((inputBuffers == kChannelCount) && (buffers.getAudioDataCount() == kChannelCount)) {
        // Both sides give up their tables together. With 0x0306 in and 0x0006 out, using the
        // input's table alone would swap buffers 1 and 2 instead of keeping the order.
        bool useTable = (outputChannels != 0) && (inputChannels != 0x0006) && (outputChannels != 0x0006);
        const UInt8* sourceIndexes = useTable ? sGetIndexes(inputChannels) : kIdentity;
        const UInt8* destinationIndexes = useTable ? sGetIndexes(outputChannels) : kIdentity;
        // The source fills the caller's buffers in its own order, so that reordering moves no samples.
        CAudioData* targets[kChannelCount];
        // Entry n is the caller's buffer that receives the source's buffer n. From 0x0106 to
        // 0x0306, LFE gives targets[3] = buffer 5 and C gives targets[2] = buffer 1.
        for (UInt32 channel = 0; channel < kChannelCount; channel++)
            targets[sourceIndexes[channel]] = buffers.getAudioData(destinationIndexes[channel]);
        std::unique_ptr<CAudioDataArray>& view = mInternals->mView;
        // Reusing the view spares building an array on each read. It is only valid while all six
        // blocks match, so a single moved buffer or a changed order makes a new one.
        if (view && sIsViewOf(*view, targets))
            view->clear();
        else {
            TPtrArray<CAudioData*> viewed;
            for (CAudioData* target : targets)
                viewed.add(target);
            view = std::make_unique<CAudioDataArray>(viewed);
        }
        SError error = readAudioDataFromSource(0, *view, info, request);
        if (error != kNoError)
            return error;
        // The source filled the view's blocks, not the caller's objects, so each target has to
        // take over the result from its block. The time information below is copied for the same
        // reason.
        for (UInt32 index = 0; index < kChannelCount; index++)
            targets[index]->takeFromView(*view->getAudioData(index));
        buffers.getTimeInfo() = view->getTimeInfo();
        return kNoError;
    }

    // Made on the first read that needs it, then kept for later reads.
    if (mInternals->mWorkBlock == nullptr)
        mInternals->mWorkBlock = new CAudioDataArray(inputBuffers, 16384);
    CAudioDataArray& work = *mInternals->mWorkBlock;
    SError error = readAudioDataFromSource(0, work, info, request);
    if (error != kNoError)
        return error;
    // With two input buffers and six from the caller, buffers 0 and 1 are copied and 2 to 5 become
    // silence as long as input buffer 0. Input buffers beyond the caller's count are dropped.
    for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
        if (index < work.getAudioDataCount())
            *buffers.getAudioData(index) = *work.getAudioData(index);
        else
            sSetSilence(*buffers.getAudioData(index), *work.getAudioData(0));
    }
    buffers.getTimeInfo() = work.getTimeInfo();

    return kNoError;
}
