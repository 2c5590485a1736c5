#include "NativeWindows.h"

#include <QGuiApplication>

// Last: Xlib's macros (None, Bool, Status) would rewrite Qt's headers.
#include <X11/Xlib.h>

void NativeWindows::synchronize()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if ((x11 != nullptr) && (x11->display() != nullptr))
        XSync(x11->display(), False);
}
