/*
 * Holds one inspected block, paints it through the panels and turns clicks and keys into signals
 * and a custom mask. The SetInspection() overloads store the data by way of ShowBlock(), which
 * schedules a repaint; paintEvent() then hands that state to the panels as one PanelContext. A
 * choice made here does not recompute the block: it ends in MethodChosen(), and new numbers show
 * only once SetInspection() is called again. The layout follows from coded_, the room, the font
 * and the choosers' size, so UpdateGeometry() has to run after one of them changes.
 */
#include "inspector/inspector_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "inspector/basis_panel.h"
#include "inspector/choosers.h"
#include "inspector/coder_panel.h"
#include "inspector/coefficient_panel.h"
#include "inspector/figures_panel.h"
#include "inspector/level_panels.h"
#include "inspector/panel.h"

using inspector::Panel;

// The choosers are created in the initialiser list because setFont() below can send a FontChange
// to changeEvent(), whose UpdateGeometry() already uses them.
BlockInspectorWindow::BlockInspectorWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool), choosers_(new inspector::Choosers(this)) {
  // The desktop's own font and size, not the main window's small layout font.
  setFont(QApplication::font());
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events arrive only while a button is held, and hovering would not
  // change the basis pattern.
  setMouseTracking(true);
  // Qt no longer clears the background before a paint, so paintEvent() must fill every requested
  // pixel that no grid covers.
  setAttribute(Qt::WA_OpaquePaintEvent);

  // A row of choosers over the panels: the transform, the rule and, outside the zone rule, K.
  connect(choosers_, &inspector::Choosers::Chosen, this, &BlockInspectorWindow::Chosen);
  // K goes straight to the signal, not through Chosen(), which would take the focus from the K box
  // at each change; the focus returns when editing finishes.
  connect(choosers_, &inspector::Choosers::KChosen, this, &BlockInspectorWindow::MethodChosen);
  connect(choosers_, &inspector::Choosers::KEditingFinished, this, [this] { setFocus(); });
  connect(choosers_, &inspector::Choosers::ResetMask, this, &BlockInspectorWindow::ResetMask);
  // Ctrl+C copies the block's numbers wherever the focus is in the window, but for the K box's own
  // text (a chooser would take the key for a search).
  auto* copy = new QAction(this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, &BlockInspectorWindow::CopyText);
  addAction(copy);
  UpdateGeometry();
}

void BlockInspectorWindow::Chosen() {
  // Another rule or a coder leaves the custom mask; a transform keeps it.
  if (mask_ && (ChosenMethod().rule != zonal::Rule::kMask || ChosenCoder())) mask_.reset();
  UpdateGeometry();  // the reset button shows with the mask
  setFocus();
  // Emitted last, so that a receiver reading CustomMask() finds a stale mask already dropped.
  emit MethodChosen();
}

void BlockInspectorWindow::ResetMask() {
  if (!mask_) return;
  mask_.reset();
  // The rule the mask was started from, on the transform chosen now.
  choosers_->SetMethod({ChosenMethod().transform, beforeMask_.rule});
  Chosen();
}

void BlockInspectorWindow::SetCaptionNote(const QString& note) {
  if (note == captionNote_) return;
  const QString title = windowTitle();
  // Swaps only the suffix: with the note " (luma)", "Block 8, 16 (luma)" loses its last 7
  // characters before the new note is added. ShowBlock() adds the stored note to later titles.
  if (title.endsWith(captionNote_))
    setWindowTitle(title.left(title.size() - captionNote_.size()) + note);
  captionNote_ = note;
}

void BlockInspectorWindow::ShowZone(int n) {
  choosers_->ShowZone(n);
}

void BlockInspectorWindow::mousePressEvent(QMouseEvent* event) {
  const std::optional<QPoint> cell =
      inspector::CoefficientPanel::CellAt(geometry_, event->position().toPoint());
  // The mask cannot be edited while a coder's block is shown; such clicks get the default
  // handling, as do other buttons and clicks off the grid.
  if (event->button() != Qt::LeftButton || !cell || coded_) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (!mask_) {
    // The mask starts as what the block keeps now: the zone's cells, or the method's.
    std::uint64_t kept = 0;
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        // A cell's x is u and its y is v, and the mask counts along rows of v: u = 2, v = 1 is bit
        // 1 · 8 + 2 = 10. The toggle below must use the same order.
        if (inspection_.block.kept[u][v]) kept |= std::uint64_t{1} << (v * 8 + u);
      }
    }
    mask_ = kept;
    // Read before the rule becomes kMask, or ResetMask() would have no earlier rule to return to.
    beforeMask_ = ChosenMethod();
    choosers_->SetMethod({ChosenMethod().transform, zonal::Rule::kMask});
  }
  *mask_ ^= std::uint64_t{1} << (cell->y() * 8 + cell->x());
  // The rule is kMask by now, so Chosen() keeps the mask instead of dropping it.
  Chosen();
}

zonal::Method BlockInspectorWindow::ChosenMethod() const {
  return choosers_->ChosenMethod();
}

void BlockInspectorWindow::SetMethod(zonal::Method method) {
  choosers_->SetMethod(method);
  Chosen();
}

std::optional<int> BlockInspectorWindow::ChosenK() const {
  return choosers_->ChosenK();
}

void BlockInspectorWindow::SetK(int k) {
  choosers_->SetK(k);
  emit MethodChosen();
}

void BlockInspectorWindow::SetFollowSlider(bool follow) {
  choosers_->SetFollowSlider(follow);
  Chosen();
}

std::optional<zonal::Coder> BlockInspectorWindow::ChosenCoder() const {
  return choosers_->ChosenCoder();
}

int BlockInspectorWindow::CoderParameter() const {
  return choosers_->CoderParameter();
}

void BlockInspectorWindow::SetCoder(std::optional<zonal::Coder> coder, int parameter) {
  choosers_->SetCoder(coder, parameter);
  Chosen();
}

void BlockInspectorWindow::UpdateGeometry() {
  const int coderGrids = coded_ ? inspector::CoderPanel::Grids(coded_->coder) : 0;
  geometry_ = inspector::ArrangeInRoom(font(), choosers_->sizeHint(), room_, coderGrids);
  // The size is fixed because the cells are sized from the font and the room, not by dragging the
  // window's edge.
  setFixedSize(geometry_.size);
  choosers_->setGeometry(geometry_.choosers);
}

bool BlockInspectorWindow::FitsRoom() const {
  return geometry_.size.width() <= room_.width() && geometry_.size.height() <= room_.height();
}

void BlockInspectorWindow::SetRoom(QSize room) {
  if (room == room_) return;
  room_ = room;
  UpdateGeometry();
  update();
}

QSize BlockInspectorWindow::sizeHint() const {
  return geometry_.size;
}

void BlockInspectorWindow::SetInspection(const zonal::CodedBlock& coded) {
  // Compared before coded_ is overwritten: only a first or different coder can change the number
  // of grids, so stepping between blocks under one coder skips the layout.
  const bool rowChanges = !coded_ || coded_->coder != coded.coder;
  ShowBlock(coded.block);
  coded_ = coded;
  if (rowChanges) UpdateGeometry();
}

void BlockInspectorWindow::SetInspection(const zonal::BlockInspection& inspection) {
  if (coded_) {
    // Dropped before UpdateGeometry(), which counts the coder's grids from coded_.
    coded_.reset();
    UpdateGeometry();
  }
  ShowBlock(inspection);
}

void BlockInspectorWindow::ShowBlock(const zonal::BlockInspection& inspection) {
  zonal::MethodBlockInspection zonalDct;
  zonalDct.block = inspection;
  inspection_ = zonalDct;
  // A basis left from an earlier method would not belong to this block; the overload that takes a
  // basis sets its own afterwards.
  basis_.reset();
  setWindowTitle(QStringLiteral("Block %1, %2").arg(inspection.x0).arg(inspection.y0) +
                 captionNote_);
  choosers_->ShowKept(inspection.keptCount);
  update();
}

void BlockInspectorWindow::SetInspection(const zonal::MethodBlockInspection& inspection,
                                         const zonal::Basis& basis) {
  // This resets coded_ and basis_ and stores the block as a plain zonal DCT, so the full
  // inspection and the basis must be assigned after it. The repaint it schedules runs later and
  // sees the final state.
  SetInspection(inspection.block);
  inspection_ = inspection;
  if (basis.transform() != zonal::Transform::kDct) basis_ = basis;
}

double BlockInspectorWindow::BasisPatternValue(int u, int v, int x, int y) const {
  return inspector::BasisPanel::PatternValue(basis_, u, v, x, y);
}

void BlockInspectorWindow::CopyText() const {
  QApplication::clipboard()->setText(QString::fromStdString(
      coded_ ? zonal::CodedBlockText(*coded_) : zonal::MethodBlockInspectionText(inspection_)));
}

void BlockInspectorWindow::paintEvent(QPaintEvent* event) {
  // Filling pixels is a good part of a redraw's cost on a high-density screen, so only the panels
  // asked for are painted, and the background only where no grid will cover it.
  const QRegion& asked = event->region();
  QPainter painter(this);
  QRegion background = asked;
  for (const Panel panel :
       {Panel::Source, Panel::Result, Panel::Difference, Panel::Coefficients, Panel::Basis}) {
    // The first and last cells united span the whole 8 × 8 grid. Titles and index labels lie
    // outside it, so their background is filled again before they are redrawn.
    background -= CellRect(panel, 0, 0).united(CellRect(panel, 7, 7));
  }
  const QColor window = palette().color(QPalette::Window);
  for (const QRect& part : background) painter.fillRect(part, window);
  const inspector::PanelContext context{inspection_, basis_, hovered_, geometry_,
                                        palette(),   font(), texts_,   coded_ ? &*coded_ : nullptr};
  for (const Panel panel : {Panel::Source, Panel::Result, Panel::Difference}) {
    if (asked.intersects(PanelRect(panel))) inspector::LevelPanels::Paint(painter, context, panel);
  }
  if (asked.intersects(PanelRect(Panel::Coefficients))) {
    inspector::CoefficientPanel::Paint(painter, context);
  }
  if (asked.intersects(PanelRect(Panel::Basis))) inspector::BasisPanel::Paint(painter, context);
  // A coder's grids and the figures are drawn on every paint, whatever region was asked for; Qt
  // clips the painter to that region.
  if (coded_) inspector::CoderPanel::Paint(painter, context, *coded_);
  inspector::FiguresPanel::Paint(painter, context);
}

void BlockInspectorWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyText();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      // Steps are in blocks with y growing downwards, so Up is −1 and Down is +1.
      emit StepRequested(-1, 0);
      return;
    case Qt::Key_Right:
      emit StepRequested(1, 0);
      return;
    case Qt::Key_Up:
      emit StepRequested(0, -1);
      return;
    case Qt::Key_Down:
      emit StepRequested(0, 1);
      return;
    case Qt::Key_Escape:
      close();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void BlockInspectorWindow::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<QPoint> hovered =
      inspector::CoefficientPanel::CellAt(geometry_, event->position().toPoint());
  if (hovered != hovered_) {
    hovered_ = hovered;
    // Only the basis panel is repainted, and only when the pointer enters another cell or leaves
    // the grid, not at each move.
    update(PanelRect(Panel::Basis));
  }
}

void BlockInspectorWindow::leaveEvent(QEvent*) {
  if (hovered_) {
    hovered_.reset();
    update(PanelRect(Panel::Basis));
  }
}

void BlockInspectorWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // Escape arrives here too, through close(), so both ways of closing send the signal.
  emit Closed();
}

void BlockInspectorWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // The cached texts were laid out in the old font, and the cell sizes are measured from it, so
    // both are renewed before the next paint.
    texts_.Clear();
    UpdateGeometry();
  }
  QWidget::changeEvent(event);
}
