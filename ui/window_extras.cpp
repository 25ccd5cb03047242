#include "window_extras.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include "Unit1.h"

WindowExtras::WindowExtras(TForm1& form) : QObject(&form), form_(form), menu_(new QMenu(&form)) {
  // Context menu events that no control takes (none of the window's controls has a menu of its
  // own) arrive at the form.
  form_.installEventFilter(this);
}

WindowExtras::~WindowExtras() {
  form_.removeEventFilter(this);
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
