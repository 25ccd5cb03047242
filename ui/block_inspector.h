// The block inspector: a tool window that takes one block of the pass apart for the slider's N —
// its grey levels, all 64 DCT coefficients with the zone that keeps them, the grey levels the pass
// paints, their difference and the block's figures — and follows the slider as it moves. Choosers
// in its window take the block apart by any other transform and rule instead. It opens
// from a double click on either view or "Inspect Block" (Ctrl+I) in the window's context menu, and
// marks its block with a thin frame in both views while it is open.
#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "filter/block_inspection.h"
#include "methods/methods.h"

class QAction;
class QCheckBox;
class QComboBox;
class QSpinBox;
class TForm1;
class TImage;
class WindowExtras;

// The colour of a signed value on the inspector's diverging scale: blue below zero, orange above,
// a light neutral grey at zero, darker the larger |value| is against `limit`. The two hues stay
// apart for red–green and blue–yellow colour blindness alike. Logarithmic scales give small values
// a visible tint next to large ones.
QColor DivergingColor(double value, double limit, bool logarithmic);

// The tool window. It shows one inspection; what to inspect is decided by BlockInspector, from the
// block, the slider and the method chosen in the window.
class BlockInspectorWindow : public QWidget {
  Q_OBJECT

 public:
  // The window's panels, each a grid of 8 × 8 cells: column x (or u) across, row y (or v) down.
  enum class Panel { Source, Result, Difference, Coefficients, Basis };

  explicit BlockInspectorWindow(QWidget* parent = nullptr);

  // The largest size the window may take: its cells shrink to fit it, down to the size where
  // every number still shows whole in the window's font. Without one the cells take their full
  // size.
  void SetRoom(QSize room);
  QSize Room() const { return room_; }
  // Whether the window fits its room (it does not where even its smallest cells are too large).
  bool FitsRoom() const;

  // Shows `inspection` (of the zonal DCT), titled "Block x0, y0", and repaints.
  void SetInspection(const zonal::BlockInspection& inspection);
  // Shows an inspection by any method, whose transform has `basis`.
  void SetInspection(const zonal::MethodBlockInspection& inspection, const zonal::Basis& basis);
  const zonal::BlockInspection& Inspection() const { return inspection_.block; }
  const zonal::MethodBlockInspection& MethodInspection() const { return inspection_; }

  // The method chosen in the window: dct and zone at first.
  zonal::Method ChosenMethod() const { return method_; }
  void SetMethod(zonal::Method method);
  // The K chosen in the window for the rules other than zone; none while it follows the slider.
  std::optional<int> ChosenK() const;
  // Sets K as the learner does; it stops following the slider.
  void SetK(int k);
  // Follows the slider again (K = kept(N)), or stops.
  void SetFollowSlider(bool follow);
  // The hovered basis image's value at (x, y) as the pattern colours it, −1 … 1: the DCT's
  // cos·cos, any other transform's image over its largest magnitude.
  double BasisPatternValue(int u, int v, int x, int y) const;

  // Where a cell of a panel is drawn, in the window's logical coordinates.
  QRect CellRect(Panel panel, int column, int row) const;
  // A panel's grid with its titles and index labels.
  QRect PanelRect(Panel panel) const;
  // The coefficient cell [u][v] under the pointer, whose basis pattern is shown.
  std::optional<QPoint> HoveredCoefficient() const { return hovered_; }
  // Puts the inspection's text (BlockInspectionText) on the clipboard.
  void CopyText() const;

  QSize sizeHint() const override;

 signals:
  // An arrow key asks for the neighbouring block, (dx, dy) in blocks.
  void StepRequested(int dx, int dy);
  // The window has been closed (Escape or its close button).
  void Closed();
  // The learner chose another transform, rule or K, or to follow the slider again.
  void MethodChosen();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The cells' sizes. Pixel cells are square; coefficient cells may be flatter than wide.
  struct Cells {
    int pixel = 0;
    int coefWidth = 0;
    int coefHeight = 0;
  };
  // Every place in the window, worked out from the font: text decides the cells' size.
  struct Geometry {
    int pixelCell = 0;  // side of a cell of the pixel panels
    int coefWidth = 0;  // size of a coefficient cell
    int coefHeight = 0;
    int basisCell = 0;               // side of a cell of the basis pattern
    int line = 0;                    // height of a line of text
    std::array<QPoint, 5> origin{};  // top-left of each panel's grid, by Panel
    QPoint figures;                  // top-left of the figures' text
    QSize size;
  };
  // The places for cells of `cells`, with the figures under the basis pattern or beside it.
  Geometry Arrange(const Cells& cells, bool figuresBeside) const;
  // The largest arrangement that fits the room, or the smallest one there is.
  void UpdateGeometry();
  // Draws `text` in the painter's pen, centred in `cell`, in the window's font.
  void DrawCentred(QPainter& painter, const QRect& cell, const QString& text) const;
  void PaintLevels(QPainter& painter, Panel panel) const;
  void PaintCoefficients(QPainter& painter) const;
  void PaintBasis(QPainter& painter) const;
  void PaintFigures(QPainter& painter) const;
  void ShowChoice();
  void Chosen();

  zonal::MethodBlockInspection inspection_;
  std::optional<zonal::Basis> basis_;  // the inspected transform's, but for the DCT
  zonal::Method method_;
  bool followK_ = true;
  QWidget* choosers_;
  QComboBox* transformBox_;
  QComboBox* ruleBox_;
  QSpinBox* kBox_;
  QCheckBox* followBox_;
  Geometry geometry_;
  QSize room_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  std::optional<QPoint> hovered_;
  mutable QHash<QString, QStaticText> texts_;  // cell texts, laid out in the window's font
};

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
  // The analysis of the source view's picture by `transform`, made when first needed.
  const zonal::AreaAnalysis& Analysis(zonal::Transform transform);
  void Step(int dx, int dy);
  // "Inspect Block": the block under the pointer (where the menu was asked for, or where the
  // pointer is when the shortcut is pressed), or the top-left block.
  void InspectFromCommand();
  void ShowFrames(bool on);

  TForm1& form_;
  WindowExtras& extras_;
  QAction* action_ = nullptr;
  BlockInspectorWindow* window_ = nullptr;
  std::array<QWidget*, 2> frames_{};  // over Image1 and Image2
  bool menuOpen_ = false;             // the context menu is up, or has just chosen an entry
  int x0_ = 0;
  int y0_ = 0;
  // Every block of the picture by a transform, kept until a new picture comes.
  std::array<std::unique_ptr<zonal::AreaAnalysis>, zonal::kTransforms.size()> analyses_;
};
