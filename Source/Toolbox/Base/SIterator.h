// The iteration record that every toolbox container hands out.

#pragma once

#include "BasicTypes.h"

class CIteratorInfo {
public:
    virtual ~CIteratorInfo() {}

    virtual CIteratorInfo* clone() const = 0;
};

struct SIterator {
    // Gives the next position, or null at the end.
    using AdvanceProc = void* (*)(CIteratorInfo& info);

    // Takes over the state.
    SIterator(AdvanceProc advanceProc, CIteratorInfo* info, void* first) :
            mAdvanceProc(advanceProc), mInfo(info), mCurrent(first) {}
    SIterator(const SIterator& other) :
            mAdvanceProc(other.mAdvanceProc), mInfo(other.mInfo->clone()), mCurrent(other.mCurrent) {}
    ~SIterator() { delete mInfo; }
    SIterator& operator=(const SIterator&) = delete;

    bool hasValue() const { return mCurrent != nullptr; }
    void* getValue() const { return mCurrent; }
    void advance() { mCurrent = mAdvanceProc(*mInfo); }

    AdvanceProc mAdvanceProc;
    CIteratorInfo* mInfo;
    void* mCurrent;
};
