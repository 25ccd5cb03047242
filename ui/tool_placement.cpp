#include "tool_placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Unit1.h"

namespace {

std::int64_t Area(const QRect& r) {
  return r.isEmpty() ? 0 : std::int64_t{r.width()} * r.height();
}

// Whether a window at `place` would cover any of `keep`.
bool CoversAny(const QRect& place, const QList<QRect>& keep) {
  return std::any_of(keep.begin(), keep.end(),
                     [&place](const QRect& r) { return !place.intersected(r).isEmpty(); });
}

// `start` moved so that a span of `length` from it stays within [low, high]; a span longer than
// the range keeps its start at `low`.
int Clamp(int start, int length, int low, int high) {
  return std::max(low, std::min(start, high + 1 - length));
}

}  // namespace

QPoint PlaceToolWindow(const QRect& screenAvailable, const QRect& mainFrame,
                       const QList<QRect>& keepVisible, QSize toolFrameSize) {
  const QRect& s = screenAvailable;
  const int w = toolFrameSize.width();
  const int h = toolFrameSize.height();
  const auto onScreen = [&](QPoint p) {
    return QPoint(Clamp(p.x(), w, s.left(), s.right()), Clamp(p.y(), h, s.top(), s.bottom()));
  };

  // Beside the main window, with its top (or left) edge lined up with the main window's.
  const QPoint preferred(mainFrame.right() + 1 + kToolWindowGap, mainFrame.top());
  const QPoint beside[] = {
      QPoint(preferred.x(), Clamp(mainFrame.top(), h, s.top(), s.bottom())),
      QPoint(mainFrame.left() - kToolWindowGap - w, Clamp(mainFrame.top(), h, s.top(), s.bottom())),
      QPoint(Clamp(mainFrame.left(), w, s.left(), s.right()),
             mainFrame.bottom() + 1 + kToolWindowGap),
      QPoint(Clamp(mainFrame.left(), w, s.left(), s.right()), mainFrame.top() - kToolWindowGap - h),
  };
  for (const QPoint& p : beside) {
    const QRect place(p, toolFrameSize);
    if (s.contains(place) && !place.intersects(mainFrame) && !CoversAny(place, keepVisible)) {
      return p;
    }
  }

  // Each covered area is a product of two piecewise linear functions, one of x and one of y, whose
  // slopes change only where an edge of the tool window meets an edge of a rectangle or of the
  // screen; the best place on the screen is at one of those places.
  std::vector<int> xs{s.left(), s.right() + 1 - w, preferred.x()};
  std::vector<int> ys{s.top(), s.bottom() + 1 - h, preferred.y()};
  QList<QRect> rects = keepVisible;
  rects.append(mainFrame);
  for (const QRect& r : rects) {
    for (const int x : {r.left() - w, r.left(), r.right() + 1 - w, r.right() + 1}) xs.push_back(x);
    for (const int y : {r.top() - h, r.top(), r.bottom() + 1 - h, r.bottom() + 1}) ys.push_back(y);
  }
  // Scored by the area covered of each rectangle in turn, then of the main window, then by the
  // distance from the place right of the main window; lower is better, earlier counts first.
  const auto score = [&](QPoint p) {
    const QRect place(p, toolFrameSize);
    std::vector<std::int64_t> parts;
    parts.reserve(static_cast<std::size_t>(keepVisible.size()) + 2);
    for (const QRect& r : keepVisible) parts.push_back(Area(place.intersected(r)));
    parts.push_back(Area(place.intersected(mainFrame)));
    const std::int64_t dx = p.x() - preferred.x();
    const std::int64_t dy = p.y() - preferred.y();
    parts.push_back(dx * dx + dy * dy);
    return parts;
  };
  QPoint best = onScreen(preferred);
  std::vector<std::int64_t> bestScore = score(best);
  for (const int x : xs) {
    for (const int y : ys) {
      const QPoint p = onScreen(QPoint(x, y));
      std::vector<std::int64_t> candidate = score(p);
      if (candidate < bestScore) {
        best = p;
        bestScore = std::move(candidate);
      }
    }
  }
  return best;
}

QSize FrameAllowance(const QWidget& window) {
  const QSize measured = window.frameGeometry().size() - window.geometry().size();
  return measured.expandedTo(kFrameAllowance);
}

QSize ToolWindowRoom(const QWidget& mainWindow) {
  const QScreen* screen = mainWindow.screen();
  if (screen == nullptr) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return (screen->availableGeometry().size() - FrameAllowance(mainWindow)).expandedTo(QSize(0, 0));
}

QSize ToolWindowRoomClearOfControls(const TForm1& form) {
  const QScreen* screen = form.screen();
  if (screen == nullptr) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QRect s = screen->availableGeometry();
  const QRect main = form.frameGeometry();
  QRect controls;
  for (const QRect& r : MainWindowControls(form).first(3)) controls |= r;
  const int gap = kToolWindowGap;
  const QRect areas[] = {
      QRect(QPoint(s.left(), controls.bottom() + 1 + gap), s.bottomRight()),
      QRect(s.topLeft(), QPoint(s.right(), controls.top() - 1 - gap)),
      QRect(QPoint(main.right() + 1 + gap, s.top()), s.bottomRight()),
      QRect(s.topLeft(), QPoint(main.left() - 1 - gap, s.bottom())),
  };
  QRect largest;
  for (const QRect& area : areas) {
    const QRect free = area.intersected(s);
    if (Area(free) > Area(largest)) largest = free;
  }
  return (largest.size() - FrameAllowance(form)).expandedTo(QSize(0, 0));
}

QList<QRect> MainWindowControls(const TForm1& form) {
  QList<QRect> controls;
  for (const QWidget* control : std::initializer_list<const QWidget*>{
           form.TrackBar1, form.Label1, form.Button1, form.Image1, form.Image2}) {
    controls.append(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
  }
  return controls;
}

void PlaceBesideMainWindow(QWidget& tool, const TForm1& form) {
  const QScreen* screen = form.screen();
  if (screen == nullptr) return;
  // Polished first: the style and the font it settles on may still change the window's size.
  tool.ensurePolished();
  // Before it is shown a window has no frame yet: count the one the main window has.
  const QSize frame = tool.isVisible() ? tool.frameGeometry().size()
                                       : tool.size() + (form.frameGeometry().size() - form.size());
  // The other tool windows already open are left in sight too, where there is room.
  QList<QRect> keep = MainWindowControls(form);
  for (const QWidget* other : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (other != &tool && other->isWindow() && other->isVisible()) {
      keep.append(other->frameGeometry());
    }
  }
  tool.move(PlaceToolWindow(screen->availableGeometry(), form.frameGeometry(), keep, frame));
}
