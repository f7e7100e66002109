// A window's bounds as the installer sees them: with the frame the window manager puts around
// it. Kept and given back so, a window comes back with its frame where it was, and never
// larger than the free area of the screen or off it.
#pragma once

#include <QRect>

class QWidget;

// The window's frame on the screen; its inside while no frame is known.
QRect WindowFrameBounds(const QWidget* window);

// Places the window so that its frame takes the bounds, moved and shrunk into the free area of
// the screen they lie on. Before the window manager has framed the window its frame is taken
// to be that of the windows it framed before; once it frames the window otherwise, the window
// is placed again, once.
void PlaceWindowFrame(QWidget* window, const QRect& bounds);
