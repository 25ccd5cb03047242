// What the program adds to the main window without touching its layout, controls, handlers, focus
// or tab order: a context menu (right button or the Menu key) whose entries carry shortcuts that
// work anywhere in the window, and a notice when the source picture is replaced. The tool windows
// (and the file commands) hang their entries here.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class TForm1;

class WindowExtras : public QObject {
  Q_OBJECT

 public:
  // Attaches to `form`, which must outlive it.
  explicit WindowExtras(TForm1& form);
  ~WindowExtras() override;

  TForm1& Form() const { return form_; }

  // Adds an entry to the context menu, with a shortcut that works anywhere in the main window.
  // The returned action may be enabled and disabled by its owner.
  QAction* AddAction(const QString& text, const QKeySequence& shortcut,
                     std::function<void()> triggered);
  void AddSeparator();

  // The context menu, as it would open now.
  QMenu& Menu() const { return *menu_; }
  // Where the pointer last asked for the menu, in the main window's coordinates; a point outside
  // the window when the menu came from the keyboard or was never asked for.
  QPoint MenuPoint() const { return menuPoint_; }

  // Called by whoever replaces the source view's picture after start-up (open, drop): emits
  // SourceChanged.
  void NotifySourceChanged() { emit SourceChanged(); }

 signals:
  // The source view holds a new picture; the result view has gone back to white.
  void SourceChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm1& form_;
  QMenu* menu_;
  QPoint menuPoint_{-1, -1};
};
