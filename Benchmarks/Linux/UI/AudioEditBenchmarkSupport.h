// What the editor's benchmarks share: the engine and the editor's interface started as the application starts them,
// the long take they open, sessions importing it as the application makes them, shown editor windows over such
// sessions (offscreen), the plain main loop the sessions run on and the pass loop that times it, and the watch of a
// window's progress sheet. Main thread.
//
// The input is SONARIUM_EDIT_WINDOW_BENCH_INPUT (the comparison scripts make it and time the reference tools on
// it), else a file of this run's temporary folder made here by sox: 48 kHz stereo 24-bit pink noise, two hours,
// ten seconds in a smoke run.

#pragma once

#include "CAudioEditSession.h"
#include "CRunLoop.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <memory>
#include <string>

class AudioEditWindowController;
struct SAudioEditActionUIInfo;

using SClock = std::chrono::steady_clock;

// The refreshes of a window's progress sheet, seen after each pass: a shown sheet whose bar or message changed.
class SProgressWatch {
public:
    explicit SProgressWatch(SAudioEditActionUIInfo& info) : mInfo(info) {}

    void look();
    // Per second from the first refresh to now (the action's end); 0 when the sheet never came up.
    double ratePerSecond() const;
    int getRefreshes() const { return mRefreshes; }
    double getLongestGap() const { return mLongestGap; }

private:
    SAudioEditActionUIInfo& mInfo;
    int mRefreshes = 0;
    SClock::time_point mFirst, mLast;
    double mLongestGap = 0.0;
    int mValue = 0;
    QString mMessage;
};

// The main loop the sessions run on, for one benchmark.
struct SPlainMainLoop {
    SPlainMainLoop() { Host::CRunLoop::setMainStandIn(&mLoop); }
    ~SPlainMainLoop()
    {
        mLoop.runOnePass();
        Host::CRunLoop::setMainStandIn(nullptr);
    }

    Host::CRunLoop mLoop{Host::CRunLoop::EBody::kPlain};
};

class CAudioEditBenchmarkSupport {
public:
    static double secondsSince(SClock::time_point start);

    // The engine, the editor's interface and the colours, as the application starts them; false (the state told)
    // without an input.
    static bool start(benchmark::State& state);
    static const std::string& inputPath();

    // A session made from the input as the application makes it: its import has started.
    static std::unique_ptr<CAudioEditSession> importingSession();
    static UInt64 frames(CAudioEditSession& session);

    // One pass and Qt's events after it (the repaints it asked for); its seconds.
    static double runOnePass(Host::CRunLoop& loop);
    // Passes until the session's running action is over; the longest pass in seconds. The watch, when given, looks
    // at the progress sheet after each pass.
    static double runAction(Host::CRunLoop& loop, CAudioEditSession& session, SProgressWatch* watch = nullptr);

    // A shown editor window over an importing session; null (the state told) when it was not made.
    static std::shared_ptr<AudioEditWindowController> shownWindow(benchmark::State& state);
    // The same over a session of the caller's.
    static std::shared_ptr<AudioEditWindowController> shownWindow(benchmark::State& state,
                                                                  std::unique_ptr<CAudioEditSession> session);
    // Hides the window and lets it go at once, outside an event loop.
    static void closeWindow(std::shared_ptr<AudioEditWindowController>& controller);
    // After a benchmark's last shown window: the pointer device its Enter event made goes now. Left to the static
    // application's end, it is destroyed after the platform it belongs to.
    static void endShownWindows();
};
