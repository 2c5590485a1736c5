/*
 * Answers the screens' frames from Qt, or from a list scripted by tests while one is set, and
 * finds the frame that holds a point.
 */
#include "ScreenList.h"

#include <QGuiApplication>
#include <QScreen>

#include <optional>

namespace {

std::optional<std::vector<Host::SRect>>& sScripted()
{
    static std::optional<std::vector<Host::SRect>> sFrames;
    return sFrames;
}

} // namespace

std::vector<Host::SRect> ScreenList::getScreenFrames()
{
    // An empty scripted list still replaces the platform's.
    if (sScripted().has_value())
        return *sScripted();
    std::vector<Host::SRect> frames;
    for (const QScreen* screen : QGuiApplication::screens()) {
        QRect frame = screen->geometry();
        frames.push_back({(double) frame.x(), (double) frame.y(), (double) frame.width(), (double) frame.height()});
    }

    return frames;
}

void ScreenList::setScreenFramesForTesting(const std::vector<Host::SRect>& frames)
{
    sScripted() = frames;
}

void ScreenList::restorePlatformScreens()
{
    sScripted().reset();
}

// The result points into the given vector and lasts no longer than it. Right and bottom edges are
// outside: with frames 0 to 1920 and 1920 to 3840, x = 1920 is in the second.
const Host::SRect* ScreenList::getScreenContaining(const std::vector<Host::SRect>& frames, const Host::SPoint& point)
{
    for (const Host::SRect& frame : frames) {
        if ((point.mX >= frame.mX) && (point.mX < frame.mX + frame.mWidth) && (point.mY >= frame.mY) &&
                (point.mY < frame.mY + frame.mHeight))
            return &frame;
    }

    return nullptr;
}
