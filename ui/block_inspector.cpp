#include "block_inspector.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStaticText>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "Unit1.h"
#include "filter/pass.h"
#include "tool_placement.h"
#include "window_extras.h"

namespace {

constexpr int kLast = zonal::kPassArea - zonal::kBlockSize;  // the last block's origin, 392
constexpr double kLargestCoefficient = 2040.0;  // |F| ≤ 8 · 255, reached by the mean of white

// Colours at 0, ½ and 1 of each half of the diverging scale (ColorBrewer's PuOr ends).
constexpr QRgb kNeutral = qRgb(247, 247, 247);
constexpr QRgb kBlue[] = {qRgb(146, 197, 222), qRgb(33, 102, 172)};
constexpr QRgb kOrange[] = {qRgb(253, 184, 99), qRgb(179, 88, 6)};

QRgb Mix(QRgb a, QRgb b, double t) {
  const auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
              channel(qBlue(a), qBlue(b)));
}

// Black or white, whichever reads better on `fill`.
QColor TextOn(const QColor& fill) {
  const double luma = 0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue();
  return luma < 140.0 ? Qt::white : Qt::black;
}

// A coefficient as the cells show it: one decimal, and no "-0.0".
QString OneDecimal(double value) {
  return std::abs(value) < 0.05 ? QStringLiteral("0.0") : QString::number(value, 'f', 1);
}

// The basis pattern of coefficient [u][v] at pixel (x, y).
double Basis(int u, int v, int x, int y) {
  return std::cos((2 * x + 1) * u * std::numbers::pi / 16.0) *
         std::cos((2 * y + 1) * v * std::numbers::pi / 16.0);
}

// The frame that marks the inspected block in a view: three one-pixel rings around the block,
// black, white and black, so it shows on light and dark pictures alike. It lies over the view and
// lets every mouse event through to it.
class BlockFrame : public QWidget {
 public:
  explicit BlockFrame(QWidget* view) : QWidget(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(view->rect());
    hide();
  }
  void SetBlock(int x0, int y0) {
    update(Rings());
    x0_ = x0;
    y0_ = y0;
    update(Rings());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor rings[] = {Qt::black, Qt::white, Qt::black};
    for (int d = 1; d <= 3; ++d) {
      painter.setPen(QPen(rings[d - 1], 1));
      painter.setBrush(Qt::NoBrush);
      // A stroked QRect covers its width plus one pixel: from x0 − d to x0 + 7 + d.
      painter.drawRect(
          QRect(x0_ - d, y0_ - d, zonal::kBlockSize + 2 * d - 1, zonal::kBlockSize + 2 * d - 1));
    }
  }

 private:
  QRect Rings() const { return QRect(x0_ - 3, y0_ - 3, 14, 14); }
  int x0_ = 0;
  int y0_ = 0;
};

}  // namespace

QColor DivergingColor(double value, double limit, bool logarithmic) {
  if (std::isnan(value) || !(limit > 0.0)) return QColor(kNeutral);
  const double size = std::abs(value);
  double t = logarithmic ? std::log1p(size) / std::log1p(limit) : size / limit;
  t = std::clamp(t, 0.0, 1.0);
  const QRgb* ends = value < 0 ? kBlue : kOrange;
  return QColor(t <= 0.5 ? Mix(kNeutral, ends[0], t * 2.0) : Mix(ends[0], ends[1], t * 2.0 - 1.0));
}

// ----- BlockInspectorWindow -----

BlockInspectorWindow::BlockInspectorWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool),
      choosers_(new QWidget(this)),
      transformBox_(new QComboBox(choosers_)),
      ruleBox_(new QComboBox(choosers_)),
      kBox_(new QSpinBox(choosers_)),
      followBox_(new QCheckBox(tr("Follow the slider"), choosers_)) {
  // The desktop's own font and size, not the main window's small layout font.
  setFont(QApplication::font());
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);

  // A row of choosers over the panels: the transform, the rule and, outside the zone rule, K.
  auto* row = new QHBoxLayout(choosers_);
  row->setContentsMargins(0, 0, 0, 0);
  const auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, choosers_);
    l->setBuddy(buddy);
    return l;
  };
  for (const zonal::Transform t : zonal::kTransforms) {
    transformBox_->addItem(QString::fromUtf8(zonal::TransformName(t)));
  }
  for (const zonal::Rule r : zonal::kRules) {
    ruleBox_->addItem(QString::fromUtf8(zonal::RuleName(r)));
  }
  kBox_->setRange(0, zonal::kCoefficientCount);
  row->addWidget(label(tr("&Transform:"), transformBox_));
  row->addWidget(transformBox_);
  row->addWidget(label(tr("&Rule:"), ruleBox_));
  row->addWidget(ruleBox_);
  row->addWidget(label(tr("&K:"), kBox_));
  row->addWidget(kBox_);
  row->addWidget(followBox_);
  row->addStretch();
  connect(transformBox_, &QComboBox::activated, this, [this](int index) {
    method_.transform = zonal::kTransforms[static_cast<std::size_t>(index)];
    Chosen();
  });
  connect(ruleBox_, &QComboBox::activated, this, [this](int index) {
    method_.rule = zonal::kRules[static_cast<std::size_t>(index)];
    Chosen();
  });
  connect(kBox_, &QSpinBox::valueChanged, this, [this](int k) {
    if (!kBox_->signalsBlocked()) SetK(k);
  });
  connect(kBox_, &QSpinBox::editingFinished, this, [this] { setFocus(); });
  connect(followBox_, &QCheckBox::clicked, this, &BlockInspectorWindow::SetFollowSlider);
  // Ctrl+C copies the block's numbers wherever the focus is in the window, but for the K box's own
  // text (a chooser would take the key for a search).
  auto* copy = new QAction(this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, &BlockInspectorWindow::CopyText);
  addAction(copy);
  ShowChoice();
  UpdateGeometry();
}

void BlockInspectorWindow::ShowChoice() {
  const QSignalBlocker quietTransform(transformBox_);
  const QSignalBlocker quietRule(ruleBox_);
  const QSignalBlocker quietFollow(followBox_);
  transformBox_->setCurrentIndex(static_cast<int>(
      std::find(zonal::kTransforms.begin(), zonal::kTransforms.end(), method_.transform) -
      zonal::kTransforms.begin()));
  ruleBox_->setCurrentIndex(static_cast<int>(
      std::find(zonal::kRules.begin(), zonal::kRules.end(), method_.rule) - zonal::kRules.begin()));
  // The zone rule takes the slider's N; K is then what it keeps.
  const bool zone = method_.rule == zonal::Rule::kZone;
  kBox_->setEnabled(!zone);
  followBox_->setEnabled(!zone);
  followBox_->setChecked(followK_ || zone);
}

void BlockInspectorWindow::Chosen() {
  ShowChoice();
  // The arrow keys and Ctrl+C go back to the window once a choice is made.
  setFocus();
  emit MethodChosen();
}

void BlockInspectorWindow::SetMethod(zonal::Method method) {
  method_ = method;
  Chosen();
}

std::optional<int> BlockInspectorWindow::ChosenK() const {
  if (followK_) return std::nullopt;
  return kBox_->value();
}

void BlockInspectorWindow::SetK(int k) {
  followK_ = false;
  {
    const QSignalBlocker quiet(kBox_);
    kBox_->setValue(k);
  }
  ShowChoice();
  emit MethodChosen();
}

void BlockInspectorWindow::SetFollowSlider(bool follow) {
  followK_ = follow;
  Chosen();
}

BlockInspectorWindow::Geometry BlockInspectorWindow::Arrange(const Cells& cells,
                                                             bool figuresBeside) const {
  const QFontMetrics metrics(font());
  Geometry g;
  g.line = metrics.height();
  g.pixelCell = cells.pixel;
  g.coefWidth = cells.coefWidth;
  g.coefHeight = cells.coefHeight;
  const int margin = std::max(8, g.line / 2);
  const int gap = 2 * margin;
  const int pixelGrid = 8 * g.pixelCell;
  const int index = metrics.horizontalAdvance(QStringLiteral("0")) + 8;  // index labels' column

  // Top row: the block's levels, the result and their difference, each under a line of title.
  // The choosers' row first, then the top row of panels.
  const int choosers = choosers_->sizeHint().height();
  const int top = margin + choosers + margin + g.line + 4;
  const auto at = [&g](Panel p) -> QPoint& { return g.origin[static_cast<int>(p)]; };
  at(Panel::Source) = QPoint(margin, top);
  at(Panel::Result) = QPoint(margin + pixelGrid + gap, top);
  at(Panel::Difference) = QPoint(margin + 2 * (pixelGrid + gap), top);
  // Bottom row: the coefficients under two lines of title and a row of u indices, with v indices
  // down their left; beside them the basis pattern under two lines of title, and the figures under
  // it or, where the height is short, beside it.
  const int bottom = top + pixelGrid + gap;
  at(Panel::Coefficients) = QPoint(margin + index, bottom + 3 * g.line + 6);
  at(Panel::Basis) = QPoint(margin + index + 8 * g.coefWidth + gap, bottom + 2 * g.line + 4);
  // The basis pattern holds no numbers: its cells are those of the pixel panels, or smaller where
  // the coefficients are flatter, so that it ends no lower than they do.
  const int coefBottom = at(Panel::Coefficients).y() + 8 * g.coefHeight;
  g.basisCell = std::max(1, std::min(g.pixelCell, (coefBottom - at(Panel::Basis).y()) / 8));
  const int basisGrid = 8 * g.basisCell;
  g.figures = figuresBeside
                  ? QPoint(at(Panel::Basis).x() + basisGrid + gap, at(Panel::Basis).y())
                  : QPoint(at(Panel::Basis).x(), at(Panel::Basis).y() + basisGrid + margin);

  const int right =
      std::max(at(Panel::Difference).x() + pixelGrid, at(Panel::Basis).x() + basisGrid);
  const int figuresWidth =
      std::max(metrics.horizontalAdvance(QStringLiteral("Energy kept: 100.00 %")),
               metrics.horizontalAdvance(QStringLiteral("Position bits: 50.00")));
  const int width =
      std::max({right, g.figures.x() + figuresWidth, margin + choosers_->sizeHint().width()}) +
      margin;
  const int height = std::max({at(Panel::Coefficients).y() + 8 * g.coefHeight,
                               at(Panel::Basis).y() + basisGrid, g.figures.y() + 4 * g.line}) +
                     margin;
  g.size = QSize(width, height);
  return g;
}

void BlockInspectorWindow::UpdateGeometry() {
  const QFontMetrics metrics(font());
  const int line = metrics.height();
  // The widest numbers each kind of cell shows: a level difference and a coefficient (|F| ≤ 2040).
  const int level = std::max(metrics.horizontalAdvance(QStringLiteral("-255")),
                             metrics.horizontalAdvance(QStringLiteral("+255")));
  const int coefficient = std::max(metrics.horizontalAdvance(QStringLiteral("-2040.0")),
                                   metrics.horizontalAdvance(QStringLiteral("2040.0")));
  // Full size: square cells with room around the text. Smallest: the text and two pixels.
  Cells full;
  full.pixel = std::max({24, level + 8, line + 6});
  full.coefWidth = std::max(full.pixel, coefficient + 8);
  full.coefHeight = full.coefWidth;
  Cells least;
  least.pixel = std::max(level, line) + 2;
  least.coefWidth = coefficient + 4;
  least.coefHeight = line + 2;

  const auto fits = [this](const Geometry& g) {
    return g.size.width() <= room_.width() && g.size.height() <= room_.height();
  };
  geometry_ = Arrange(full, false);
  if (!fits(geometry_)) {
    // Every cell shrinks in the same proportion of its way from full size to the smallest.
    constexpr int kSteps = 64;
    for (int step = kSteps; step >= 0; --step) {
      const auto size = [step](int from, int to) { return to + (from - to) * step / kSteps; };
      const Cells cells{size(full.pixel, least.pixel), size(full.coefWidth, least.coefWidth),
                        size(full.coefHeight, least.coefHeight)};
      geometry_ = Arrange(cells, true);
      if (fits(geometry_)) break;
    }
  }
  setFixedSize(geometry_.size);
  const int margin = std::max(8, line / 2);
  choosers_->setGeometry(margin, margin, geometry_.size.width() - 2 * margin,
                         choosers_->sizeHint().height());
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

QRect BlockInspectorWindow::CellRect(Panel panel, int column, int row) const {
  int width = geometry_.pixelCell;
  int height = geometry_.pixelCell;
  if (panel == Panel::Coefficients) {
    width = geometry_.coefWidth;
    height = geometry_.coefHeight;
  } else if (panel == Panel::Basis) {
    width = height = geometry_.basisCell;
  }
  const QPoint origin = geometry_.origin[static_cast<int>(panel)];
  return QRect(origin.x() + column * width, origin.y() + row * height, width, height);
}

QRect BlockInspectorWindow::PanelRect(Panel panel) const {
  const QRect grid = CellRect(panel, 0, 0).united(CellRect(panel, 7, 7));
  const int line = geometry_.line;
  switch (panel) {
    case Panel::Coefficients:
      return grid.adjusted(-line - 4, -3 * line - 6, 0, 0);
    case Panel::Basis:
      return grid.adjusted(0, -2 * line - 6, 0, 0);
    default:
      return grid.adjusted(0, -line - 6, 0, 0);
  }
}

void BlockInspectorWindow::SetInspection(const zonal::BlockInspection& inspection) {
  zonal::MethodBlockInspection zonalDct;
  zonalDct.block = inspection;
  inspection_ = zonalDct;
  basis_.reset();
  setWindowTitle(QStringLiteral("Block %1, %2").arg(inspection.x0).arg(inspection.y0));
  if (followK_) {
    const QSignalBlocker quiet(kBox_);
    kBox_->setValue(inspection.keptCount);
  }
  update();
}

void BlockInspectorWindow::SetInspection(const zonal::MethodBlockInspection& inspection,
                                         const zonal::Basis& basis) {
  SetInspection(inspection.block);
  inspection_ = inspection;
  if (basis.transform() != zonal::Transform::kDct) basis_ = basis;
}

double BlockInspectorWindow::BasisPatternValue(int u, int v, int x, int y) const {
  if (!basis_) return Basis(u, v, x, y);
  double largest = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) largest = std::max(largest, std::abs(basis_->at(u, v, i, j)));
  }
  return largest > 0 ? basis_->at(u, v, x, y) / largest : 0.0;
}

void BlockInspectorWindow::CopyText() const {
  QApplication::clipboard()->setText(
      QString::fromStdString(zonal::MethodBlockInspectionText(inspection_)));
}

void BlockInspectorWindow::DrawCentred(QPainter& painter, const QRect& cell,
                                       const QString& text) const {
  // Laying out text is most of the cost of a redraw; the few hundred numbers a block shows are
  // laid out once and kept. Coefficients differ from block to block, so the store is bounded.
  auto found = texts_.find(text);
  if (found == texts_.end()) {
    if (texts_.size() >= 4096) texts_.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font());
    found = texts_.insert(text, laidOut);
  }
  const QSizeF size = found->size();
  painter.drawStaticText(QPointF(cell.x() + (cell.width() - size.width()) / 2.0,
                                 cell.y() + (cell.height() - size.height()) / 2.0),
                         *found);
}

void BlockInspectorWindow::PaintLevels(QPainter& painter, Panel panel) const {
  const zonal::BlockInspection& b = inspection_.block;
  const QPoint origin = geometry_.origin[static_cast<int>(panel)];
  QString title;
  switch (panel) {
    case Panel::Source:
      title = tr("Source");
      break;
    case Panel::Result:
      title = tr("Result");
      break;
    default:
      title = tr("Difference, result − source");
      break;
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QPoint(origin.x(), origin.y() - 4 - painter.fontMetrics().descent()), title);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      const QRect cell = CellRect(panel, x, y);
      QColor fill;
      QString text;
      if (panel == Panel::Difference) {
        const int d = int{b.result[x][y]} - int{b.source[x][y]};
        fill = DivergingColor(d, 255.0, true);
        text = d > 0 ? QStringLiteral("+%1").arg(d) : QString::number(d);
      } else {
        const int level = panel == Panel::Source ? b.source[x][y] : b.result[x][y];
        fill = QColor(level, level, level);
        text = QString::number(level);
      }
      painter.fillRect(cell, fill);
      painter.setPen(TextOn(fill));
      DrawCentred(painter, cell, text);
    }
  }
}

void BlockInspectorWindow::PaintCoefficients(QPainter& painter) const {
  const zonal::BlockInspection& b = inspection_.block;
  const zonal::Method method = inspection_.method;
  const QPoint origin = geometry_.origin[static_cast<int>(Panel::Coefficients)];
  const int line = geometry_.line;
  const int descent = painter.fontMetrics().descent();
  const QColor text = palette().color(QPalette::WindowText);
  const QColor background = palette().color(QPalette::Window);
  // Struck-out values stay readable, in a grey halfway to the background.
  const QColor dimText(Mix(text.rgb(), background.rgb(), 0.45));

  painter.setPen(text);
  painter.drawText(
      QPoint(origin.x(), origin.y() - 2 * line - 6 - descent),
      zonal::IsExactMethod(method)
          ? tr("Coefficients F[u][v], u across, v down")
          : tr("%1 coefficients c[u][v], u across, v down")
                .arg(QString::fromUtf8(zonal::TransformName(method.transform)).toUpper()));
  QFont bold = painter.font();
  bold.setBold(true);
  painter.save();
  painter.setFont(bold);
  QString kept;
  switch (method.rule) {
    case zonal::Rule::kZone:
      kept = tr("N = %1: %2 of 64 kept").arg(b.n).arg(b.keptCount);
      break;
    case zonal::Rule::kZigzag:
      kept = tr("K = %1: the first %1 in order kept").arg(b.keptCount);
      break;
    case zonal::Rule::kVariance:
      kept = tr("K = %1: the picture's %1 most varied kept").arg(b.keptCount);
      break;
    case zonal::Rule::kLargest:
      kept = tr("K = %1: this block's %1 largest kept").arg(b.keptCount);
      break;
    case zonal::Rule::kMask:
      kept = tr("K = %1: the mask's %1 kept").arg(b.keptCount);
      break;
  }
  painter.drawText(QPoint(origin.x(), origin.y() - line - 4 - descent), kept);
  painter.restore();
  for (int k = 0; k < 8; ++k) {
    const QRect column = CellRect(Panel::Coefficients, k, 0);
    painter.drawText(QRect(column.x(), column.y() - line - 2, column.width(), line),
                     Qt::AlignCenter, QString::number(k));
    const QRect row = CellRect(Panel::Coefficients, 0, k);
    painter.drawText(QRect(row.x() - line - 4, row.y(), line, row.height()), Qt::AlignCenter,
                     QString::number(k));
  }

  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const QRect cell = CellRect(Panel::Coefficients, u, v);
      const double f = b.coefficients[u][v];
      QColor fill = DivergingColor(f, kLargestCoefficient, true);
      if (b.kept[u][v]) {
        painter.fillRect(cell, fill);
        painter.setPen(TextOn(fill));
      } else {
        // Outside the zone: the colour faded towards the background, struck through.
        fill = QColor(Mix(fill.rgb(), background.rgb(), 0.75));
        painter.fillRect(cell, fill);
        painter.setPen(QPen(dimText, 1));
        painter.drawLine(cell.bottomLeft() + QPoint(2, -2), cell.topRight() + QPoint(-2, 2));
      }
      DrawCentred(painter, cell, OneDecimal(f));
    }
  }
  // Thin lines between the cells, then the edge of what is kept: a thick line wherever a kept
  // cell meets one dropped (for a zone, its staircase).
  painter.setPen(QPen(background, 1));
  const int width = geometry_.coefWidth;
  const int height = geometry_.coefHeight;
  for (int k = 1; k < 8; ++k) {
    painter.drawLine(origin + QPoint(k * width, 0), origin + QPoint(k * width, 8 * height - 1));
    painter.drawLine(origin + QPoint(0, k * height), origin + QPoint(8 * width - 1, k * height));
  }
  painter.setPen(QPen(text, 3, Qt::SolidLine, Qt::SquareCap));
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      if (!b.kept[u][v]) continue;
      const QRect cell = CellRect(Panel::Coefficients, u, v);
      const QPoint right = cell.topLeft() + QPoint(width, 0);
      const QPoint below = cell.topLeft() + QPoint(0, height);
      if (u < 7 && !b.kept[u + 1][v]) painter.drawLine(right, right + QPoint(0, height));
      if (v < 7 && !b.kept[u][v + 1]) painter.drawLine(below, below + QPoint(width, 0));
      // Other rules keep cells whose left or upper neighbours are dropped.
      const QPoint corner = cell.topLeft();
      if (u > 0 && !b.kept[u - 1][v]) painter.drawLine(corner, corner + QPoint(0, height));
      if (v > 0 && !b.kept[u][v - 1]) painter.drawLine(corner, corner + QPoint(width, 0));
    }
  }
}

void BlockInspectorWindow::PaintBasis(QPainter& painter) const {
  const QPoint origin = geometry_.origin[static_cast<int>(Panel::Basis)];
  const int line = geometry_.line;
  const int descent = painter.fontMetrics().descent();
  painter.setPen(palette().color(QPalette::WindowText));
  if (!hovered_) {
    painter.drawText(QPoint(origin.x(), origin.y() - line - 4 - descent), tr("Basis pattern"));
    painter.drawText(QPoint(origin.x(), origin.y() - 4 - descent), tr("Point at a coefficient"));
    painter.fillRect(QRect(origin, QSize(8 * geometry_.basisCell, 8 * geometry_.basisCell)),
                     QColor(kNeutral));
    return;
  }
  const int u = hovered_->x();
  const int v = hovered_->y();
  painter.drawText(QPoint(origin.x(), origin.y() - line - 4 - descent),
                   tr("Basis u = %1, v = %2").arg(u).arg(v));
  painter.drawText(
      QPoint(origin.x(), origin.y() - 4 - descent),
      tr("%1[%2][%3] = %4")
          .arg(zonal::IsExactMethod(inspection_.method) ? QStringLiteral("F") : QStringLiteral("c"))
          .arg(u)
          .arg(v)
          .arg(OneDecimal(inspection_.block.coefficients[u][v])));
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      painter.fillRect(CellRect(Panel::Basis, x, y),
                       DivergingColor(BasisPatternValue(u, v, x, y), 1.0, false));
    }
  }
}

void BlockInspectorWindow::PaintFigures(QPainter& painter) const {
  const zonal::BlockInspection& b = inspection_.block;
  const int line = geometry_.line;
  const int ascent = painter.fontMetrics().ascent();
  const QPoint at = geometry_.figures + QPoint(0, ascent);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(at, tr("Energy kept: %1 %").arg(b.energyKeptPercent, 0, 'f', 2));
  painter.drawText(at + QPoint(0, line), tr("MSE: %1").arg(b.mse, 0, 'f', 2));
  painter.drawText(at + QPoint(0, 2 * line), std::isinf(b.psnr)
                                                 ? tr("PSNR: ∞ (no error)")
                                                 : tr("PSNR: %1 dB").arg(b.psnr, 0, 'f', 2));
  painter.drawText(at + QPoint(0, 3 * line),
                   tr("Position bits: %1").arg(inspection_.positionBits, 0, 'f', 2));
}

void BlockInspectorWindow::paintEvent(QPaintEvent* event) {
  // Filling pixels is a good part of a redraw's cost on a high-density screen, so only the panels
  // asked for are painted, and the background only where no grid will cover it.
  const QRegion& asked = event->region();
  QPainter painter(this);
  QRegion background = asked;
  for (const Panel panel :
       {Panel::Source, Panel::Result, Panel::Difference, Panel::Coefficients, Panel::Basis}) {
    background -= CellRect(panel, 0, 0).united(CellRect(panel, 7, 7));
  }
  const QColor window = palette().color(QPalette::Window);
  for (const QRect& part : background) painter.fillRect(part, window);
  for (const Panel panel : {Panel::Source, Panel::Result, Panel::Difference}) {
    if (asked.intersects(PanelRect(panel))) PaintLevels(painter, panel);
  }
  if (asked.intersects(PanelRect(Panel::Coefficients))) PaintCoefficients(painter);
  if (asked.intersects(PanelRect(Panel::Basis))) PaintBasis(painter);
  PaintFigures(painter);
}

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
  std::optional<QPoint> hovered;
  for (int u = 0; u < 8 && !hovered; ++u) {
    for (int v = 0; v < 8; ++v) {
      if (CellRect(Panel::Coefficients, u, v).contains(event->position().toPoint())) {
        hovered = QPoint(u, v);
        break;
      }
    }
  }
  if (hovered != hovered_) {
    hovered_ = hovered;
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
  emit Closed();
}

void BlockInspectorWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    texts_.clear();
    UpdateGeometry();
  }
  QWidget::changeEvent(event);
}

// ----- BlockInspector -----

BlockInspector::BlockInspector(WindowExtras& extras)
    : QObject(&extras), form_(extras.Form()), extras_(extras) {
  action_ = extras.AddAction(tr("Inspect Block"), QKeySequence(Qt::CTRL | Qt::Key_I),
                             [this] { InspectFromCommand(); });
  // An entry chosen from the menu is triggered after the menu has hidden; the flag drops only
  // once that has happened, so the entry still knows where the menu was asked for.
  connect(&extras.Menu(), &QMenu::aboutToShow, this, [this] { menuOpen_ = true; });
  connect(&extras.Menu(), &QMenu::aboutToHide, this,
          [this] { QTimer::singleShot(0, this, [this] { menuOpen_ = false; }); });

  TImage* views[] = {form_.Image1, form_.Image2};
  for (int i = 0; i < 2; ++i) {
    views[i]->installEventFilter(this);
    frames_[i] = new BlockFrame(views[i]);
  }
  connect(form_.TrackBar1, &QSlider::valueChanged, this, &BlockInspector::Refresh);
  connect(&extras, &WindowExtras::SourceChanged, this, [this] {
    for (auto& analysis : analyses_) analysis.reset();
    Refresh();
  });
}

// Qt drops the event filters itself, whichever of the views and this object goes first.
BlockInspector::~BlockInspector() = default;

bool BlockInspector::IsOpen() const {
  return window_ != nullptr && window_->isVisible();
}

void BlockInspector::InspectAt(QPoint pixel) {
  const auto origin = [](int v) {
    return std::clamp(v, 0, kLast) / zonal::kBlockSize * zonal::kBlockSize;
  };
  InspectBlock(origin(pixel.x()), origin(pixel.y()));
}

void BlockInspector::InspectFromCommand() {
  const QPoint point = menuOpen_ ? extras_.MenuPoint() : form_.mapFromGlobal(QCursor::pos());
  for (const TImage* view : {form_.Image1, form_.Image2}) {
    if (view->geometry().contains(point)) {
      InspectAt(point - view->pos());
      return;
    }
  }
  InspectBlock(0, 0);
}

void BlockInspector::InspectBlock(int x0, int y0) {
  x0_ = x0;
  y0_ = y0;
  const bool firstTime = window_ == nullptr;
  if (firstTime) {
    window_ = new BlockInspectorWindow(&form_);
    connect(window_, &BlockInspectorWindow::StepRequested, this, &BlockInspector::Step);
    connect(window_, &BlockInspectorWindow::Closed, this, [this] { ShowFrames(false); });
    connect(window_, &BlockInspectorWindow::MethodChosen, this, &BlockInspector::Refresh);
  }
  const bool wasOpen = IsOpen();
  if (firstTime) {
    // Sized for the screen the main window is on, with smaller cells where that lets it leave the
    // slider and "Process" in sight, and placed beside the main window.
    window_->ensurePolished();  // its font, which decides its size, is settled by then
    const QSize room = ToolWindowRoom(form_);
    window_->SetRoom(room.boundedTo(ToolWindowRoomClearOfControls(form_)));
    if (!window_->FitsRoom()) window_->SetRoom(room);
    PlaceBesideMainWindow(*window_, form_);
  }
  if (!wasOpen) window_->show();
  Refresh();
  window_->raise();
  window_->activateWindow();
  window_->setFocus();  // the arrow keys step the block, not a chooser
  ShowFrames(true);
}

const zonal::AreaAnalysis& BlockInspector::Analysis(zonal::Transform transform) {
  auto& analysis = analyses_[static_cast<std::size_t>(transform)];
  if (!analysis) {
    static const zonal::Picture kNoPicture;  // reads as white everywhere, as the pass reads it
    const zonal::Picture* source = static_cast<const TImage&>(*form_.Image1).View().picture();
    analysis = std::make_unique<zonal::AreaAnalysis>(source ? *source : kNoPicture, transform);
  }
  return *analysis;
}

void BlockInspector::Refresh() {
  if (!IsOpen()) return;
  const zonal::Method method = window_->ChosenMethod();
  const int n = form_.TrackBar1->Position();
  if (zonal::IsExactMethod(method)) {
    static const zonal::Picture kNoPicture;  // reads as white everywhere, as the pass reads it
    const zonal::Picture* source = static_cast<const TImage&>(*form_.Image1).View().picture();
    window_->SetInspection(
        zonal::InspectBlock(source != nullptr ? *source : kNoPicture, x0_, y0_, n));
  } else {
    // The zone takes the slider's N; the other rules the K chosen, or kept(N) while following.
    const int parameter = method.rule == zonal::Rule::kZone
                              ? n
                              : window_->ChosenK().value_or(zonal::KeptCoefficients(n));
    const zonal::AreaAnalysis& analysis = Analysis(method.transform);
    window_->SetInspection(zonal::InspectBlock(analysis, x0_, y0_, method.rule, parameter),
                           analysis.basis());
  }
  for (QWidget* frame : frames_) static_cast<BlockFrame*>(frame)->SetBlock(x0_, y0_);
}

void BlockInspector::Step(int dx, int dy) {
  const int x0 = std::clamp(x0_ + dx * zonal::kBlockSize, 0, kLast);
  const int y0 = std::clamp(y0_ + dy * zonal::kBlockSize, 0, kLast);
  if (x0 != x0_ || y0 != y0_) InspectBlock(x0, y0);
}

void BlockInspector::ShowFrames(bool on) {
  for (QWidget* frame : frames_) frame->setVisible(on);
}

bool BlockInspector::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched == form_.Image1 || watched == form_.Image2)) {
    const auto* click = static_cast<QMouseEvent*>(event);
    if (click->button() == Qt::LeftButton) {
      InspectAt(click->position().toPoint());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
