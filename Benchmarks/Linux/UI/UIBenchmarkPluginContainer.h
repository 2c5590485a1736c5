// What the benchmarks of the plug-in interfaces open their views into: a shown window whose plug-in container
// takes one view at a time, as the settings window's does, and a watch of first paints. Main thread.

#pragma once

#include "CTimeInfo.h"
#include "PluginContainerView.h"
#include "SPluginUIInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <utility>

// Long enough for any first paint or piece of work; what does not come by then skips the benchmark.
constexpr qint64 kUIBenchmarkWaitLimitMilliseconds = 60000;

// The events run until the condition holds; false when it did not within the limit.
inline bool sRunUIEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && (clock.elapsed() < kUIBenchmarkWaitLimitMilliseconds))
        QApplication::processEvents();
    return condition();
}

struct SShownPluginContainer {
    SShownPluginContainer()
    {
        mWindow.resize(600, 100);
        mContainer->resize(600, 1);
        mWindow.show();
        QApplication::processEvents();
    }

    QWidget* getView() const { return mContainer->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly); }
    void removeView()
    {
        delete getView();
        QApplication::processEvents();
    }
    SPluginUIInfo getUIInfo() { return SPluginUIInfo{44100.0F, CTimeInfo::kFormatHoursMinutesSeconds, mContainer}; }

    QWidget mWindow;
    PluginContainerView* mContainer = new PluginContainerView(&mWindow);
};

// Sees the first paint of the widgets a test picks, from before they exist when need be (a first paint may come as
// a view is placed).
class CFirstPaintWatch : public QObject {
public:
    CFirstPaintWatch() { QApplication::instance()->installEventFilter(this); }
    ~CFirstPaintWatch() override { QApplication::instance()->removeEventFilter(this); }

    void watch(const QObject* widget)
    {
        watchWhere([widget](const QObject* object) { return object == widget; });
    }
    void watchWhere(std::function<bool(const QObject*)> isWatched)
    {
        mIsWatched = std::move(isWatched);
        mIsPainted = false;
    }
    bool waitForPaint()
    {
        return sRunUIEventsUntil([this] { return mIsPainted; });
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if ((event->type() == QEvent::Paint) && mIsWatched && mIsWatched(object))
            mIsPainted = true;
        return false;
    }

private:
    std::function<bool(const QObject*)> mIsWatched;
    bool mIsPainted = false;
};
