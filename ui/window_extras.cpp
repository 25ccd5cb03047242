#include "window_extras.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "Unit1.h"
#include "filter/pass.h"

namespace {

// Holds the luma in the source view for the length of one pass, and puts the picture as loaded
// back however the pass ends. The views repaint only once the message loop runs again, by which
// time the loaded picture is back: the source view never shows the luma.
class LumaInSourceView {
 public:
  LumaInSourceView(zonal::Picture& view, zonal::Picture& luma) : view_(view), luma_(luma) {
    std::swap(view_, luma_);
  }
  ~LumaInSourceView() { std::swap(view_, luma_); }
  LumaInSourceView(const LumaInSourceView&) = delete;
  LumaInSourceView& operator=(const LumaInSourceView&) = delete;

 private:
  zonal::Picture& view_;
  zonal::Picture& luma_;
};

}  // namespace

WindowExtras::WindowExtras(TForm1& form) : QObject(&form), form_(form), menu_(new QMenu(&form)) {
  // Context menu events that no control takes (none of the window's controls has a menu of its
  // own) arrive at the form.
  form_.installEventFilter(this);

  // "Process" runs the window's own handler, Button1Click, as it always has. While the passes
  // read the luma, the source view holds the luma for as long as the handler runs, so that the
  // pass reads it as zonal-cli --channel luma does.
  TNotifyEvent process = std::move(form_.Button1->OnClick);
  form_.Button1->OnClick = [extras = QPointer<WindowExtras>(this),
                            process = std::move(process)](TObject* sender) {
    if (extras == nullptr || !extras->Luma() || !process) {
      if (process) process(sender);
      return;
    }
    // A view that held nothing gets its white picture first, as the pass would give it.
    zonal::Picture& view = extras->Form().Image1->Canvas();
    extras->PassSource();  // makes the luma
    const LumaInSourceView luma(view, *extras->lumaSource_);
    process(sender);
  };
}

WindowExtras::~WindowExtras() {
  form_.removeEventFilter(this);
}

WindowExtras* WindowExtras::Of(const TForm1& form) {
  return form.findChild<WindowExtras*>(QString(), Qt::FindDirectChildrenOnly);
}

QAction* WindowExtras::AddAction(const QString& text, const QKeySequence& shortcut,
                                 std::function<void()> triggered) {
  QAction* action = menu_->addAction(text);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  // Added to the form too, so that the shortcut works while the menu is closed.
  form_.addAction(action);
  connect(action, &QAction::triggered, this, [triggered = std::move(triggered)] { triggered(); });
  return action;
}

void WindowExtras::AddSeparator() {
  menu_->addSeparator();
}

void WindowExtras::NotifySourceChanged() {
  lumaSource_.reset();  // made again from the new picture when next asked for
  emit SourceChanged();
}

void WindowExtras::SetLuma(bool on) {
  if (on == luma_) return;
  luma_ = on;
  lumaSource_.reset();
  emit LumaChanged(on);
}

const zonal::Picture* WindowExtras::PassSource() {
  const zonal::Picture* picture = static_cast<const TImage&>(*form_.Image1).View().picture();
  if (!luma_ || picture == nullptr) return picture;
  if (!lumaSource_) lumaSource_ = AreaLuma(*picture);
  return &*lumaSource_;
}

void WindowExtras::SetMask(std::optional<CustomMask> mask) {
  if (mask == mask_) return;
  mask_ = mask;
  emit MaskChanged();
}

bool WindowExtras::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form_ && event->type() == QEvent::ContextMenu) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    menuPoint_ =
        menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->pos() : QPoint(-1, -1);
    if (!menu_->isEmpty()) menu_->popup(menuEvent->globalPos());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

QAction* InstallLumaEntry(WindowExtras& extras) {
  QAction* entry =
      extras.AddAction(QObject::tr("Use Luma (BT.601)"), QKeySequence(Qt::CTRL | Qt::Key_L), [] {});
  entry->setCheckable(true);
  entry->setChecked(extras.Luma());
  QObject::connect(entry, &QAction::toggled, &extras, &WindowExtras::SetLuma);
  QObject::connect(&extras, &WindowExtras::LumaChanged, entry, &QAction::setChecked);
  return entry;
}

zonal::Picture AreaLuma(const zonal::Picture& picture) {
  return zonal::CornerLuma(picture, zonal::kPassArea);
}

const zonal::Picture* PassSource(TForm1& form) {
  if (WindowExtras* extras = WindowExtras::Of(form)) return extras->PassSource();
  return static_cast<const TImage&>(*form.Image1).View().picture();
}

bool UsesLuma(const TForm1& form) {
  const WindowExtras* extras = WindowExtras::Of(form);
  return extras != nullptr && extras->Luma();
}

QString ToolCaption(const TForm1& form, const QString& title) {
  return UsesLuma(form) ? title + QStringLiteral(" (luma)") : title;
}
