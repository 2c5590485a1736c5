// Where a top-level window opens: inside the part of a screen that panels and docks leave free, its title bar and
// borders counted, at a size chosen from that free part when nothing was stored. A frame here is the outer one
// (title bar and borders included); a size is the client area's. Main thread only.

#pragma once

#include <QMargins>
#include <QRect>

#include <vector>

class QWidget;

namespace WindowPlacement {

// The free part of each screen of the screen list, in its order (the first is the main screen); a screen the
// platform does not know (a scripted one) is free as a whole.
std::vector<QRect> getAvailableAreas();

// The window's title bar and borders as the window system draws them: the platform's once known, else those of a
// shown window, else none.
QMargins getFrameMargins(QWidget& window);

// A window's first size: its laid-out size grown to a share of the free area (most of it, so that the panes have
// room), never more than the free area leaves for the client once the frame is counted.
QSize getDefaultSize(const QSize& laidOutSize, const QRect& area, const QMargins& frameMargins);

// The outer frame moved (and shrunk where it must be) into the free area it overlaps most; one overlapping none,
// or of no size, becomes the default frame: the default size centred on the main area. No areas: as it is.
QRect fitFrame(const QRect& frame, const std::vector<QRect>& areas, const QRect& defaultFrame);

// The default size centred on the area, as an outer frame.
QRect getCentredFrame(const QSize& size, const QRect& area, const QMargins& frameMargins);

} // namespace WindowPlacement
