/*
 * Keeps one block's inspection in the forms the panels need and turns keys, clicks and choices
 * into signals. Each way of showing a block fills shown_, settles the basis and refusal state and
 * schedules a repaint; paintEvent then hands that state to the panels as one context. Choices
 * travel the other way: they end in MethodChosen, and a listener reads the method, K, coder or
 * mask back through the accessors. The layout depends on the coder, the font and the room, so
 * UpdateGeometry has to follow a change in any of them.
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

// setFont can deliver a FontChange at once, and changeEvent then lays the window out, so choosers_
// must exist before the body runs.
BlockInspectorWindow::BlockInspectorWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool), choosers_(new inspector::Choosers(this)) {
  // The desktop's own font and size, not the main window's small layout font.
  setFont(QApplication::font());
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events come only while a button is held, and hovering would show
  // nothing.
  setMouseTracking(true);
  // Qt no longer clears the background before a paint, so paintEvent must cover every pixel it is
  // asked for.
  setAttribute(Qt::WA_OpaquePaintEvent);

  // A row of choosers over the panels: the transform, the rule and, outside the zone rule, K.
  connect(choosers_, &inspector::Choosers::Chosen, this, &BlockInspectorWindow::Chosen);
  // K changes skip Chosen(), which would take the focus from the K box in the middle of typing;
  // the focus returns to the window when editing finishes.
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

// Common end of a choice made by hand, by a setter such as SetMethod or by a mask click. A stale
// mask goes before MethodChosen is emitted, so a listener that reads CustomMask() finds it in step
// with the rule.
void BlockInspectorWindow::Chosen() {
  // Another rule or a coder leaves the custom mask; a transform keeps it.
  if (mask_ && (ChosenMethod().rule != zonal::Rule::kMask || ChosenCoder())) mask_.reset();
  UpdateGeometry();  // the reset button shows with the mask
  setFocus();
  emit MethodChosen();
}

void BlockInspectorWindow::ResetMask() {
  if (!mask_) return;
  mask_.reset();
  // The rule the mask was started from, on the transform chosen now.
  choosers_->SetMethod({ChosenMethod().transform, beforeMask_.rule});
  Chosen();
}

// Swaps the note at the end of the current title without rebuilding it: going from " (luma)" to an
// empty note, "Block 8, 16 (luma)" loses its last 7 characters. An empty old note matches any
// title, so the new one is simply appended.
void BlockInspectorWindow::SetCaptionNote(const QString& note) {
  if (note == captionNote_) return;
  const QString title = windowTitle();
  if (title.endsWith(captionNote_))
    setWindowTitle(title.left(title.size() - captionNote_.size()) + note);
  captionNote_ = note;
}

void BlockInspectorWindow::ShowZone(int n) {
  choosers_->ShowZone(n);
}

void BlockInspectorWindow::mousePressEvent(QMouseEvent* event) {
  // The mask is of 8 × 8 blocks: clicks make one only there.
  const std::optional<QPoint> cell =
      inspector::CoefficientPanel::CellAt(geometry_, event->position().toPoint(), shown_.size);
  if (event->button() != Qt::LeftButton || !cell || coded_ || sized_ || !refusal_.isEmpty()) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (!mask_) {
    // The mask starts as what the block keeps now: the zone's cells, or the method's.
    std::uint64_t kept = 0;
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        // Bit v·8 + u stands for (u, v): u = 3, v = 2 is bit 19. The toggle below uses the same
        // order, with the cell's x as u and its y as v.
        if (inspection_.block.kept[u][v]) kept |= std::uint64_t{1} << (v * 8 + u);
      }
    }
    mask_ = kept;
    // Saved before the chooser switches to kMask; afterwards the rule to go back to would be lost.
    beforeMask_ = ChosenMethod();
    choosers_->SetMethod({ChosenMethod().transform, zonal::Rule::kMask});
  }
  *mask_ ^= std::uint64_t{1} << (cell->y() * 8 + cell->x());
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

// Reads the number of coder grids from coded_, so callers change coded_ first. The window is fixed
// to the resulting size, and the choosers get the strip kept for them.
void BlockInspectorWindow::UpdateGeometry() {
  const int coderGrids = coded_ ? inspector::CoderPanel::Grids(coded_->coder) : 0;
  geometry_ = inspector::ArrangeInRoom(font(), choosers_->sizeHint(), room_, coderGrids);
  setFixedSize(geometry_.size);
  choosers_->setGeometry(geometry_.choosers);
}

// ArrangeInRoom hands back its smallest arrangement even when that is too large, so the size is
// compared again here.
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
  // Compared before coded_ is overwritten. Another block through the same coder needs the same
  // grids, so the layout is left alone.
  const bool rowChanges = !coded_ || coded_->coder != coded.coder;
  ShowBlock(coded.block);
  coded_ = coded;
  if (rowChanges) UpdateGeometry();
}

void BlockInspectorWindow::SetInspection(const zonal::BlockInspection& inspection) {
  if (coded_) {
    coded_.reset();
    UpdateGeometry();
  }
  ShowBlock(inspection);
}

// Size 16 at (32, 0) gives "Block 32, 0 (16 × 16)". The note goes last, where SetCaptionNote looks
// for it.
void BlockInspectorWindow::SetTitle(int x0, int y0, int n) {
  const QString size = n == 8 ? QString() : QStringLiteral(" (%1 × %1)").arg(n);
  setWindowTitle(QStringLiteral("Block %1, %2").arg(x0).arg(y0) + size + captionNote_);
}

// Shared by the 8 × 8 overloads. It leaves coded_ to its callers and drops both bases, which
// stands for the DCT.
void BlockInspectorWindow::ShowBlock(const zonal::BlockInspection& inspection) {
  zonal::MethodBlockInspection zonalDct;
  zonalDct.block = inspection;
  inspection_ = zonalDct;
  basis_.reset();
  basis8_.reset();
  // The 8 × 8 numbers laid out flat as every size's are, to be painted the one way.
  zonal::SizedBlockInspection flat;
  flat.size = 8;
  flat.x0 = inspection.x0;
  flat.y0 = inspection.y0;
  flat.parameter = inspection.n;
  flat.source.resize(64);
  flat.result.resize(64);
  flat.coefficients.resize(64);
  flat.kept.resize(64);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      // Pixels are stored row by row, coefficients with u as the slower index: [2][5] goes to 5·8
      // + 2 = 42 as a pixel and to 2·8 + 5 = 21 as a coefficient.
      const auto at = static_cast<std::size_t>(j * 8 + i);  // [i][j] as (x, y) and as (u, v)
      const auto coefficient = static_cast<std::size_t>(i * 8 + j);
      flat.source[at] = inspection.source[i][j];
      flat.result[at] = inspection.result[i][j];
      flat.coefficients[coefficient] = inspection.coefficients[i][j];
      flat.kept[coefficient] = inspection.kept[i][j];
    }
  }
  flat.keptCount = inspection.keptCount;
  flat.energyKeptPercent = inspection.energyKeptPercent;
  flat.mse = inspection.mse;
  flat.psnr = inspection.psnr;
  shown_ = std::move(flat);
  sized_ = false;
  refusal_.clear();
  SetTitle(inspection.x0, inspection.y0, 8);
  choosers_->ShowKept(inspection.keptCount);
  update();
}

void BlockInspectorWindow::SetInspection(const zonal::MethodBlockInspection& inspection,
                                         const zonal::Basis& basis) {
  // Must run first: it overwrites inspection_ and shown_ and clears basis8_, which the lines after
  // it fill in.
  SetInspection(inspection.block);
  inspection_ = inspection;
  shown_.positionBits = inspection.positionBits;
  if (basis.transform() != zonal::Transform::kDct) basis8_ = basis;
}

void BlockInspectorWindow::SetInspection(const zonal::SizedBlockInspection& inspection,
                                         const zonal::SizedBasis& basis) {
  if (coded_) {
    coded_.reset();
    UpdateGeometry();
  }
  inspection_ = zonal::MethodBlockInspection{};
  inspection_.method = {inspection.transform, inspection.rule};
  shown_ = inspection;
  sized_ = inspection.size != 8;
  refusal_.clear();
  basis_.reset();
  basis8_.reset();
  if (basis.transform() != zonal::Transform::kDct) basis_ = basis;
  // A cell hovered in a larger block may lie outside this one: u = 20 at 32 × 32 is dropped at 16
  // × 16, while u = 5 stays and shows the new basis image.
  if (hovered_ && (hovered_->x() >= inspection.size || hovered_->y() >= inspection.size)) {
    hovered_.reset();
  }
  SetTitle(inspection.x0, inspection.y0, inspection.size);
  choosers_->ShowKept(inspection.keptCount);
  update();
}

void BlockInspectorWindow::ShowRefusal(zonal::Method method, int x0, int y0, int n,
                                       const QString& reason) {
  if (coded_) {
    coded_.reset();
    UpdateGeometry();
  }
  inspection_ = zonal::MethodBlockInspection{};
  inspection_.method = method;
  zonal::SizedBlockInspection none;
  none.transform = method.transform;
  none.rule = method.rule;
  none.size = n;
  none.x0 = x0;
  none.y0 = y0;
  // The arrays get their full n² zeros, 256 at n = 16, so code that indexes cells by the block's
  // size stays in bounds though there is nothing to show.
  const auto count = static_cast<std::size_t>(n * n);
  none.source.assign(count, 0);
  none.result.assign(count, 0);
  none.coefficients.assign(count, 0.0);
  none.kept.assign(count, false);
  shown_ = std::move(none);
  sized_ = n != 8;
  refusal_ = reason;
  basis_.reset();
  basis8_.reset();
  hovered_.reset();
  SetTitle(x0, y0, n);
  update();
}

int BlockInspectorWindow::ChosenBlockSize() const {
  return choosers_->ChosenBlockSize();
}

void BlockInspectorWindow::SetBlockSize(int n) {
  choosers_->SetBlockSize(n);
  Chosen();
}

double BlockInspectorWindow::BasisPatternValue(int u, int v, int x, int y) const {
  return inspector::BasisPanel::PatternValue(basis8_, basis_, u, v, x, y, shown_.size);
}

std::optional<std::pair<BlockInspectorWindow::Panel, QPoint>> BlockInspectorWindow::PointedCell()
    const {
  if (!pointed_) return std::nullopt;
  return std::make_pair(pointedPanel_, *pointed_);
}

void BlockInspectorWindow::CopyText() const {
  if (!refusal_.isEmpty()) {
    QApplication::clipboard()->setText(refusal_ + QLatin1Char('\n'));
    return;
  }
  // The coder is tested first because a coded block also fills inspection_ and leaves sized_
  // false.
  QApplication::clipboard()->setText(
      QString::fromStdString(coded_   ? zonal::CodedBlockText(*coded_)
                             : sized_ ? zonal::SizedBlockInspectionText(shown_)
                                      : zonal::MethodBlockInspectionText(inspection_)));
}

void BlockInspectorWindow::paintEvent(QPaintEvent* event) {
  // Filling pixels is a good part of a redraw's cost on a high-density screen, so only the panels
  // asked for are painted, and the background only where no grid will cover it.
  const QRegion& asked = event->region();
  QPainter painter(this);
  QRegion background = asked;
  for (const Panel panel :
       {Panel::Source, Panel::Result, Panel::Difference, Panel::Coefficients, Panel::Basis}) {
    // The corner cells of the 8 × 8 division bound the grid at any block size, since CellRect cuts
    // the same area into n × n.
    background -= geometry_.CellRect(panel, 0, 0).united(geometry_.CellRect(panel, 7, 7));
  }
  const QColor window = palette().color(QPalette::Window);
  for (const QRect& part : background) painter.fillRect(part, window);
  const inspector::PanelContext context{
      inspection_,   shown_,    basis8_,   basis_, hovered_, pointed_,
      pointedPanel_, geometry_, palette(), font(), texts_,   coded_ ? &*coded_ : nullptr,
      refusal_};
  for (const Panel panel : {Panel::Source, Panel::Result, Panel::Difference}) {
    if (asked.intersects(PanelRect(panel))) inspector::LevelPanels::Paint(painter, context, panel);
  }
  if (asked.intersects(PanelRect(Panel::Coefficients))) {
    inspector::CoefficientPanel::Paint(painter, context);
  }
  if (asked.intersects(PanelRect(Panel::Basis))) inspector::BasisPanel::Paint(painter, context);
  // The coder's grids and the figures have no Panel of their own to test, so they are drawn
  // whatever was asked; Qt clips the painter to the asked region, whose background was filled
  // above.
  if (coded_) inspector::CoderPanel::Paint(painter, context, *coded_);
  inspector::FiguresPanel::Paint(painter, context);
}

// Steps are in blocks with y growing downwards, so Up is −1. Handled keys return without the base
// class, which would let them go on to the parent.
void BlockInspectorWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyText();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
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
  const QPoint point = event->position().toPoint();
  const int n = shown_.size;
  const std::optional<QPoint> hovered =
      refusal_.isEmpty() ? inspector::CoefficientPanel::CellAt(geometry_, point, n) : std::nullopt;
  if (hovered != hovered_) {
    hovered_ = hovered;
    update(PanelRect(Panel::Basis));
    // Cells too small for numbers: the value under the pointer is in the coefficients' title.
    if (!inspector::ShowsNumbers(n)) update(PanelRect(Panel::Coefficients));
  }
  // At 16 and 32 a pixel panel's title gives the value under the pointer.
  std::optional<QPoint> pointed;
  Panel pointedPanel = pointedPanel_;
  if (!inspector::ShowsNumbers(n) && refusal_.isEmpty()) {
    for (const Panel panel : {Panel::Source, Panel::Result, Panel::Difference}) {
      pointed = inspector::GridCellAt(geometry_, panel, point, n);
      if (pointed) {
        pointedPanel = panel;
        break;
      }
    }
  }
  // The same cell of another panel counts as a move too: from (3, 3) of Source to (3, 3) of Result
  // both titles change. The old panel is marked for repaint before pointedPanel_ is overwritten.
  if (pointed != pointed_ || (pointed && pointedPanel != pointedPanel_)) {
    if (pointed_) update(PanelRect(pointedPanel_));
    pointed_ = pointed;
    pointedPanel_ = pointedPanel;
    if (pointed_) update(PanelRect(pointedPanel_));
  }
}

// No move event follows once the pointer is outside, so the hover is cleared here, or its pattern
// and values would stay on show.
void BlockInspectorWindow::leaveEvent(QEvent*) {
  if (hovered_) {
    hovered_.reset();
    update(PanelRect(Panel::Basis));
    update(PanelRect(Panel::Coefficients));
  }
  if (pointed_) {
    pointed_.reset();
    update(PanelRect(pointedPanel_));
  }
}

// Escape arrives here too, through close(), so Closed is emitted for both ways out.
void BlockInspectorWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed();
}

void BlockInspectorWindow::changeEvent(QEvent* event) {
  // Cached texts were laid out in the old font and cell sizes come from its metrics, so both are
  // renewed.
  if (event->type() == QEvent::FontChange) {
    texts_.Clear();
    UpdateGeometry();
  }
  QWidget::changeEvent(event);
}
