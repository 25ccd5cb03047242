// Where a tool window (the block inspector, the Quality window) opens, and how large it may be, so
// that it fits on a small screen and leaves the main window's controls in sight where it can.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;
class TForm1;

// The gap left between the main window's frame and a tool window placed beside it.
inline constexpr int kToolWindowGap = 8;

// What a window manager is assumed to add around a window's client area (borders and title bar)
// before one has been measured: enough for the common desktops' title bars at their default size.
inline constexpr QSize kFrameAllowance(16, 48);

// The top-left corner of a tool window's frame of `toolFrameSize` on a screen whose free area is
// `screenAvailable`, beside the main window's frame `mainFrame`:
//  - to its right, else to its left, else below, else above it, at the first of these where the
//    whole tool window lies on the free area without touching the main window or any rectangle of
//    `keepVisible`;
//  - otherwise wherever on the free area it covers the least of the rectangles in `keepVisible`
//    (the main window's controls, in screen coordinates), taken in their order of importance: less
//    of an earlier rectangle covered wins over any amount of a later one; then the least of the
//    main window, then the nearest to the place right of the main window;
//  - a tool window larger than the free area keeps its top-left corner on it.
// A pure function of its arguments, in the screen's logical pixels.
QPoint PlaceToolWindow(const QRect& screenAvailable, const QRect& mainFrame,
                       const QList<QRect>& keepVisible, QSize toolFrameSize);

// How much a window manager adds around a top-level window's client area: measured on `window`
// once it has a frame, never less than kFrameAllowance.
QSize FrameAllowance(const QWidget& window);

// The largest client area a tool window of `mainWindow` may take so that, with its frame, it fits
// on the free area (panels excluded) of the screen the main window is on.
QSize ToolWindowRoom(const QWidget& mainWindow);

// The largest client area a tool window of `form` may take and still open without covering the
// main window's slider, its number or its "Process" button: the larger (by area) of the free
// areas above and below them across the screen, and right and left of the main window, less the
// frame allowance. A tool window that can shrink takes this room where it fits in it, and
// ToolWindowRoom otherwise.
QSize ToolWindowRoomClearOfControls(const TForm1& form);

// The main window's controls a tool window should leave in sight, most important first: the
// slider and its number, the "Process" button, the source view and the result view, in screen
// coordinates.
QList<QRect> MainWindowControls(const TForm1& form);

// Moves `tool` (a top-level window of `form`) to where PlaceToolWindow puts it, on the screen the
// main window is on, counting the frame the window manager will add. What it leaves in sight: the
// main window's controls first, then the form's other tool windows that are open. Call it before
// the tool window is first shown (or after); its size must be set by then.
void PlaceBesideMainWindow(QWidget& tool, const TForm1& form);
