#include "block_inspector.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "Unit1.h"
#include "filter/pass.h"
#include "tool_placement.h"
#include "window_extras.h"

namespace {

// The last block's origin at block size n: 392 at 8, 384 at 32 (whose blocks reach into the
// padding past 400).
int LastOrigin(int n) {
  return (zonal::kPassArea - 1) / n * n;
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
  void SetBlock(int x0, int y0, int n) {
    update(Rings());
    x0_ = x0;
    y0_ = y0;
    n_ = n;
    update(Rings());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor rings[] = {Qt::black, Qt::white, Qt::black};
    for (int d = 1; d <= 3; ++d) {
      painter.setPen(QPen(rings[d - 1], 1));
      painter.setBrush(Qt::NoBrush);
      // A stroked QRect covers its width plus one pixel: from x0 − d to x0 + n − 1 + d.
      painter.drawRect(QRect(x0_ - d, y0_ - d, n_ + 2 * d - 1, n_ + 2 * d - 1));
    }
  }

 private:
  QRect Rings() const { return QRect(x0_ - 3, y0_ - 3, n_ + 6, n_ + 6); }
  int x0_ = 0;
  int y0_ = 0;
  int n_ = 8;
};

}  // namespace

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
  // A new picture, or the luma instead of the red component: everything is worked out afresh.
  const auto newSource = [this] {
    analyses_.clear();
    coding_.reset();
    Refresh();
  };
  connect(&extras, &WindowExtras::SourceChanged, this, newSource);
  connect(&extras, &WindowExtras::LumaChanged, this, newSource);
}

// Qt drops the event filters itself, whichever of the views and this object goes first.
BlockInspector::~BlockInspector() = default;

bool BlockInspector::IsOpen() const {
  return window_ != nullptr && window_->isVisible();
}

void BlockInspector::InspectAt(QPoint pixel) {
  const int n = window_ != nullptr ? window_->ChosenBlockSize() : 8;
  const auto origin = [n](int v) { return std::clamp(v, 0, LastOrigin(n)) / n * n; };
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

const zonal::AreaAnalysis* BlockInspector::Analysis(zonal::Transform transform, int n,
                                                    QString* refusal) {
  AnalysisAtSize& at = analyses_[{n, static_cast<int>(transform)}];
  if (!at.analysis && at.refusal.isEmpty()) {
    static const zonal::Picture kNoPicture;  // reads as white everywhere, as the pass reads it
    const zonal::Picture* source = extras_.PassSource();
    try {
      at.analysis =
          std::make_unique<zonal::AreaAnalysis>(source ? *source : kNoPicture, transform, false, n);
    } catch (const std::exception& refused) {
      // The KLT learns its basis from the area's blocks: at a large size there are too few.
      at.refusal = QString::fromStdString(refused.what());
    }
  }
  if (refusal != nullptr) *refusal = at.refusal;
  return at.analysis.get();
}

void BlockInspector::Refresh() {
  if (!IsOpen()) return;
  // A new block size: the block of that size that holds the one inspected.
  n_ = window_->ChosenBlockSize();
  x0_ = x0_ / n_ * n_;
  y0_ = y0_ / n_ * n_;
  const zonal::Method method = window_->ChosenMethod();
  const int n = form_.TrackBar1->Position();
  window_->ShowZone(n);
  window_->SetCaptionNote(ToolCaption(form_, QString()));
  // The learner's own mask is theirs to use in the Compare window too.
  if (const std::optional<std::uint64_t> mask = window_->CustomMask()) {
    extras_.SetMask(CustomMask{method.transform, *mask});
  } else {
    extras_.SetMask(std::nullopt);
  }
  if (const std::optional<zonal::Coder> coder = window_->ChosenCoder()) {
    // A coder on the pass's area, as zonal-cli --coder runs it on the same picture.
    if (!coding_) {
      static const zonal::Picture kNoPicture;
      const zonal::Picture* source = extras_.PassSource();
      coding_ = std::make_unique<zonal::CodingAnalysis>(
          zonal::ReadArea(source != nullptr ? *source : kNoPicture, false));
    }
    window_->SetInspection(zonal::InspectCodedBlock(coding_->area(), coding_->coefficients(),
                                                    coding_->statistics(), x0_, y0_, *coder,
                                                    window_->CoderParameter()));
    KeepOnScreen();
  } else if (const std::optional<std::uint64_t> mask = window_->CustomMask()) {
    // The learner's own mask, the same in every block: zonal-cli --select mask --mask HEX.
    const zonal::AreaAnalysis& analysis = *Analysis(method.transform);
    window_->SetInspection(zonal::InspectMaskBlock(analysis, x0_, y0_, *mask), analysis.basis());
  } else if (n_ != 8) {
    // Another block size: the zone takes the slider's N, the other rules the K chosen, or the
    // count of the zone N at n while following.
    QString refusal;
    const zonal::AreaAnalysis* analysis = Analysis(method.transform, n_, &refusal);
    if (analysis == nullptr) {
      window_->ShowRefusal(method, x0_, y0_, n_, refusal);
    } else {
      const int parameter =
          method.rule == zonal::Rule::kZone
              ? n
              : window_->ChosenK().value_or(
                    zonal::SizedBasis::Fixed(zonal::Transform::kDct, n_).ZoneKept(n));
      window_->SetInspection(zonal::InspectSizedBlock(*analysis, x0_, y0_, method.rule, parameter),
                             analysis->sizedBasis());
    }
  } else if (zonal::IsExactMethod(method)) {
    static const zonal::Picture kNoPicture;  // reads as white everywhere, as the pass reads it
    const zonal::Picture* source = extras_.PassSource();
    window_->SetInspection(
        zonal::InspectBlock(source != nullptr ? *source : kNoPicture, x0_, y0_, n));
  } else {
    // The zone takes the slider's N; the other rules the K chosen, or kept(N) while following.
    const int parameter = method.rule == zonal::Rule::kZone
                              ? n
                              : window_->ChosenK().value_or(zonal::KeptCoefficients(n));
    const zonal::AreaAnalysis& analysis = *Analysis(method.transform);
    window_->SetInspection(zonal::InspectBlock(analysis, x0_, y0_, method.rule, parameter),
                           analysis.basis());
  }
  for (QWidget* frame : frames_) static_cast<BlockFrame*>(frame)->SetBlock(x0_, y0_, n_);
}

void BlockInspector::KeepOnScreen() {
  // A coder's row makes the window taller: where the room kept clear of the main window's
  // controls is too short for it, it takes the screen's, and moves back onto the screen.
  if (!window_->FitsRoom()) window_->SetRoom(ToolWindowRoom(form_));
  const QScreen* screen = window_->screen();
  if (screen == nullptr) return;
  const QRect free = screen->availableGeometry();
  const QRect frame = window_->frameGeometry();
  const int x =
      std::clamp(frame.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width()));
  const int y =
      std::clamp(frame.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height()));
  if (x != frame.x() || y != frame.y())
    window_->move(window_->pos() + QPoint(x - frame.x(), y - frame.y()));
}

void BlockInspector::Step(int dx, int dy) {
  const int x0 = std::clamp(x0_ + dx * n_, 0, LastOrigin(n_));
  const int y0 = std::clamp(y0_ + dy * n_, 0, LastOrigin(n_));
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
