// The output unit that would show a movie's picture while the player unit plays its sound: it forwards play,
// hold, resume, seek and gain to the movie and reports the movie's time. The movie layer is inert here, so every
// action does nothing and every query answers 0: the unit never plays a picture, and its time stays 0. It has no
// pipeline inputs. A missing movie is a broken precondition (fatal path), answered 'Core' 'Parm'. Main thread only.

#pragma once

#include "CMPU.h"

class CEventHandler;
class CQuickTimeMovie;
struct CQuicktimeMoviePlayerOutputUnitInternals;

class CQuicktimeMoviePlayerOutputUnit : public COutputUnitMPU {
public:
    CQuicktimeMoviePlayerOutputUnit();
    ~CQuicktimeMoviePlayerOutputUnit() override;

    // Unless noWait, services the movie while it reports work pending.
    SError setup(CQuickTimeMovie* movie, bool noWait);
    SError startPlaying(bool held);
    // 'OSSt' -39 once the movie has finished.
    SError continuePlaying(CTimeInfo& time);
    void pause();
    void resume();
    // With playNow the movie plays from the time and is stopped again 0.1 s later if held by then.
    SError setPlaybackHead(const CTimeInfo& time, bool playNow);
    void setGain(Float32 gain);
    // What receives the scrub timer's 'Cust' 'Tim1'; whether that timer is installed.
    CEventHandler& getEventHandler();
    bool isScrubTimerRunning() const;

    void release() override {}
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    void reset() override {}
    void logPipeline() override;
    SError doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo) override;

private:
    CQuicktimeMoviePlayerOutputUnitInternals* mInternals;
};
