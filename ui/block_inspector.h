// The block inspector: a tool window that takes one block of the pass apart for the slider's N —
// its grey levels, all 64 DCT coefficients with the zone that keeps them, the grey levels the pass
// paints, their difference and the block's figures — and follows the slider as it moves. Choosers
// in its window take the block apart by any other transform and rule instead. It opens
// from a double click on either view or "Inspect Block" (Ctrl+I) in the window's context menu, and
// marks its block with a thin frame in both views while it is open.
//
// This header is what the program and its tests include: the hook into the main window below, and
// the window itself (BlockInspectorWindow, with its panels in inspector/).
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <utility>

#include "coding/coders.h"
#include "inspector/inspector_window.h"
#include "methods/methods.h"

class QAction;
class QEvent;
class QWidget;
class TForm1;
class WindowExtras;

// Hooks the inspector into the main window: the double click on the views, "Inspect Block" in the
// context menu, the frames in the views, and the slider and source picture it follows. Owned by
// `extras`, which must belong to a fully built main window.
class BlockInspector : public QObject {
  Q_OBJECT

 public:
  explicit BlockInspector(WindowExtras& extras);
  ~BlockInspector() override;

  // Opens the inspector (or retargets it) on the pass's block holding the pixel (x, y) of the
  // views, clamped to the 400 × 400 area.
  void InspectAt(QPoint pixel);
  // The tool window, once it has been opened; it is hidden, not destroyed, when closed.
  BlockInspectorWindow* Window() const { return window_; }
  bool IsOpen() const;
  QAction* Action() const { return action_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InspectBlock(int x0, int y0);
  void Refresh();
  // The analysis of the source view's picture by `transform` at block size n, made when first
  // needed; null where the core refuses it (the KLT short of blocks), `refusal` then saying why.
  const zonal::AreaAnalysis* Analysis(zonal::Transform transform, int n = 8,
                                      QString* refusal = nullptr);
  void Step(int dx, int dy);
  // "Inspect Block": the block under the pointer (where the menu was asked for, or where the
  // pointer is when the shortcut is pressed), or the top-left block.
  void InspectFromCommand();
  void ShowFrames(bool on);
  // Keeps the window whole on its screen after it has grown.
  void KeepOnScreen();

  TForm1& form_;
  WindowExtras& extras_;
  QAction* action_ = nullptr;
  BlockInspectorWindow* window_ = nullptr;
  std::array<QWidget*, 2> frames_{};  // over Image1 and Image2
  bool menuOpen_ = false;             // the context menu is up, or has just chosen an entry
  int x0_ = 0;
  int y0_ = 0;
  int n_ = 8;  // the size of the block inspected
  // Every block of the picture by a transform at a block size (or why not), kept until a new
  // picture comes.
  struct AnalysisAtSize {
    std::unique_ptr<zonal::AreaAnalysis> analysis;
    QString refusal;
  };
  std::map<std::pair<int, int>, AnalysisAtSize> analyses_;  // by size and transform
  // The area's blocks for the coders, made when first needed and kept as the analyses are.
  std::unique_ptr<zonal::CodingAnalysis> coding_;
};
