/*
 * Works out where a top-level window opens. The screens' free areas and the window's frame margins
 * come from the platform; getDefaultSize and getCentredFrame turn them into a default frame, and
 * fitFrame uses that when the given frame is unusable. Apart from those two platform queries, the
 * functions are plain arithmetic on rectangles.
 */
#include "WindowPlacement.h"

#include "ScreenList.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Of the free area, what a window takes at first: the rest shows the desktop and the windows behind.
constexpr double kDefaultWidthShare = 0.85;
constexpr double kDefaultHeightShare = 0.9;

QRect sRect(const Host::SRect& rect)
{
    // floor() rather than a cast for the origin, since a cast would round negative coordinates
    // towards zero: -0.5 becomes -1, not 0.
    return QRect((int) std::floor(rect.mX), (int) std::floor(rect.mY), (int) rect.mWidth, (int) rect.mHeight);
}

QMargins sPlatformFrameMargins(const QWidget& window)
{
    // A widget has no window handle until its native window exists; until then the margins are
    // null.
    return (window.windowHandle() != nullptr) ? window.windowHandle()->frameMargins() : QMargins();
}

long long sOverlap(const QRect& frame, const QRect& area)
{
    QRect overlap = frame.intersected(area);
    // Rectangles that do not meet intersect in an empty one, which gives 0. The product is widened
    // before multiplying so that it cannot overflow an int.
    return (long long) overlap.width() * overlap.height();
}

// The start of a span of the length inside [start, start + room), from where it is.
int sClamped(int position, int length, int start, int room)
{
    // Position 1800, length 400 in a room of 1920 from 0 gives 1520. max() comes last, so a span
    // longer than the room would begin at the start.
    return std::max(start, std::min(position, start + room - length));
}

QRect sFittedInto(const QRect& frame, const QRect& area)
{
    // Shrunk before it is placed, so that the clamping below always has room for the whole size.
    QSize size = frame.size().boundedTo(area.size());
    return QRect(sClamped(frame.x(), size.width(), area.x(), area.width()),
                 sClamped(frame.y(), size.height(), area.y(), area.height()), size.width(), size.height());
}

} // namespace

std::vector<QRect> WindowPlacement::getAvailableAreas()
{
    std::vector<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const Host::SRect& frame : ScreenList::getScreenFrames()) {
        QRect area = sRect(frame);
        // A screen is recognised by its exact position and size.
        auto known = std::find_if(screens.begin(), screens.end(),
                [&area](const QScreen* screen) { return screen->geometry() == area; });
        areas.push_back((known != screens.end()) ? (*known)->availableGeometry() : area);
    }

    return areas;
}

QMargins WindowPlacement::getFrameMargins(QWidget& window)
{
    // Made now so that the platform can tell its frame before it is first shown.
    window.winId();
    QMargins margins = sPlatformFrameMargins(window);
    if (!margins.isNull())
        return margins;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if ((other != &window) && other->isVisible() && !other->windowFlags().testFlag(Qt::FramelessWindowHint) &&
                !sPlatformFrameMargins(*other).isNull())
            return sPlatformFrameMargins(*other);
    }

    return margins;
}

QSize WindowPlacement::getDefaultSize(const QSize& laidOutSize, const QRect& area, const QMargins& frameMargins)
{
    // An area of 2000 x 1030 under a title bar of 30 leaves 2000 x 1000, so the shares are 1700 x
    // 900; a laid-out size of 800 x 950 then gives 1700 x 950.
    QSize room = area.size().shrunkBy(frameMargins);
    QSize wanted(std::max(laidOutSize.width(), (int) (room.width() * kDefaultWidthShare)),
                 std::max(laidOutSize.height(), (int) (room.height() * kDefaultHeightShare)));
    return wanted.boundedTo(room);
}

QRect WindowPlacement::fitFrame(const QRect& frame, const std::vector<QRect>& areas, const QRect& defaultFrame)
{
    if (areas.empty())
        return frame;
    // Of equal overlaps the first wins, so a tie goes to the earlier screen.
    auto best = std::max_element(areas.begin(), areas.end(), [&frame](const QRect& one, const QRect& other) {
        return sOverlap(frame, one) < sOverlap(frame, other);
    });
    if (frame.isEmpty() || (sOverlap(frame, *best) == 0))
        return sFittedInto(defaultFrame, areas.front());
    return sFittedInto(frame, *best);
}

QRect WindowPlacement::getCentredFrame(const QSize& size, const QRect& area, const QMargins& frameMargins)
{
    // The margins are added before centring, so it is the outer frame that ends up centred, not
    // the client area.
    QRect frame(QPoint(), size.grownBy(frameMargins));
    frame.moveCenter(area.center());
    return frame;
}
