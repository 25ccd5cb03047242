// The block inspector's window: one block of the pass taken apart for the slider's N — its grey
// levels, all 64 coefficients with the zone that keeps them, the grey levels the pass paints, their
// difference and the block's figures — under a row of choosers that take it apart by any other
// transform and rule instead. Each panel paints itself (panel.h); this class holds what is shown,
// lays the panels out, and answers the keys and the pointer.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>

#include "coding/block_coding.h"
#include "filter/block_inspection.h"
#include "inspector/cells.h"
#include "inspector/layout.h"
#include "methods/methods.h"

namespace inspector {
class Choosers;
}

// The tool window. It shows one inspection; what to inspect is decided by BlockInspector, from the
// block, the slider and the method chosen in the window.
class BlockInspectorWindow : public QWidget {
  Q_OBJECT

 public:
  // The window's panels, each a grid of 8 × 8 cells: column x (or u) across, row y (or v) down.
  using Panel = inspector::Panel;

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
  // Shows an inspection at a block size other than 8, whose transform has `basis`.
  void SetInspection(const zonal::SizedBlockInspection& inspection, const zonal::SizedBasis& basis);
  // Shows the block (x0, y0) of size n refused by `method` in the core's words (the KLT short of
  // blocks): no numbers, the reason where the figures go.
  void ShowRefusal(zonal::Method method, int x0, int y0, int n, const QString& reason);
  // The numbers painted, at the block's size (at 8 those of Inspection()).
  const zonal::SizedBlockInspection& Shown() const { return shown_; }
  // The block size chosen in the window (8 at first, and while a coder or the mask is chosen).
  int ChosenBlockSize() const;
  void SetBlockSize(int n);
  // Shows a block through a coder: its levels, coefficients and figures as any method's, with
  // the coder's grids in a row of their own.
  void SetInspection(const zonal::CodedBlock& coded);
  const zonal::BlockInspection& Inspection() const { return inspection_.block; }
  // The coder's view of the block while a coder is chosen.
  const std::optional<zonal::CodedBlock>& CodedInspection() const { return coded_; }
  // The coder chosen in the window instead of a method, and its Q or B.
  std::optional<zonal::Coder> ChosenCoder() const;
  int CoderParameter() const;
  void SetCoder(std::optional<zonal::Coder> coder, int parameter);
  const zonal::MethodBlockInspection& MethodInspection() const { return inspection_; }

  // The method chosen in the window: dct and zone at first.
  zonal::Method ChosenMethod() const;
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
  // The pixel cell (x, y) under the pointer in a pixel panel at 16 × 16 and 32 × 32, whose value
  // shows beside the panel's title.
  std::optional<std::pair<Panel, QPoint>> PointedCell() const;

  // The custom mask, while the rule is the mask: bit v·8 + u keeps (u, v) in every block. A click
  // on a coefficient adds it or takes it out; the first starts from what the block keeps.
  std::optional<std::uint64_t> CustomMask() const { return mask_; }
  // "Reset to zone N": back to the method chosen before the mask.
  void ResetMask();
  // The slider's N, which the reset button names.
  void ShowZone(int n);

  // What the caption says after "Block x0, y0": " (luma)" while the passes read the luma.
  void SetCaptionNote(const QString& note);

  // Where a cell of a panel is drawn at the shown block's size, in the window's logical
  // coordinates.
  QRect CellRect(Panel panel, int column, int row) const {
    return geometry_.CellRect(panel, column, row, shown_.size);
  }
  // A panel's grid with its titles and index labels.
  QRect PanelRect(Panel panel) const { return geometry_.PanelRect(panel); }
  // The coefficient cell [u][v] under the pointer, whose basis pattern is shown.
  std::optional<QPoint> HoveredCoefficient() const { return hovered_; }
  // A cell of a coder's grid (0, 1 or 2).
  QRect CoderCellRect(int grid, int column, int row) const {
    return geometry_.CoderCellRect(grid, column, row);
  }
  // Puts the inspection's text (BlockInspectionText, or CodedBlockText) on the clipboard.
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
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The largest arrangement that fits the room, or the smallest one there is.
  void UpdateGeometry();
  // Shows the block's levels, coefficients and figures, titled by its place.
  void ShowBlock(const zonal::BlockInspection& inspection);
  void SetTitle(int x0, int y0, int n);
  // After a choice in the window: the arrow keys and Ctrl+C go back to the window.
  void Chosen();

  zonal::MethodBlockInspection inspection_;
  std::optional<zonal::CodedBlock> coded_;
  std::optional<std::uint64_t> mask_;
  QString captionNote_;
  zonal::Method beforeMask_;                // the method the mask was started from
  std::optional<zonal::Basis> basis8_;      // the inspected transform's at 8, but for the DCT
  std::optional<zonal::SizedBasis> basis_;  // the same at another size
  zonal::SizedBlockInspection shown_;       // what is painted
  bool sized_ = false;                      // shown_ is of a size other than 8 (Ctrl+C's text)
  QString refusal_;                         // why there are no numbers, if so
  std::optional<QPoint> pointed_;           // a pixel cell under the pointer, at 16 and 32
  Panel pointedPanel_ = Panel::Source;
  inspector::Choosers* choosers_;
  inspector::Geometry geometry_;
  QSize room_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  std::optional<QPoint> hovered_;
  inspector::CellTexts texts_;  // cell texts, laid out in the window's font
};
