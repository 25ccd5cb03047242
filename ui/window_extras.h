// What the program adds to the main window without touching its layout, controls, handlers, focus
// or tab order: a context menu (right button or the Menu key) whose entries carry shortcuts that
// work anywhere in the window, and a notice when the source picture is replaced. The tool windows
// (and the file commands) hang their entries here.
//
// It also holds what the tool windows share: whether the passes read the luma instead of the red
// component ("Use Luma (BT.601)"), and the learner's own mask made in the block inspector.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "custom_mask.h"
#include "picture/picture.h"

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
  // The extras attached to `form`, or null when it has none.
  static WindowExtras* Of(const TForm1& form);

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
  void NotifySourceChanged();

  // Whether every pass reads the luma of the source picture (ITU-R BT.601's weights) instead of
  // its red component, as zonal-cli --channel luma does: "Process", the saved JPEG and every
  // tool window. Off at start. The source view goes on showing the picture as loaded.
  bool Luma() const { return luma_; }
  // Emits LumaChanged when it changes.
  void SetLuma(bool on);
  // What every pass reads: the source view's picture, or while Luma() is on its luma (AreaLuma,
  // made once per picture). Null when the view holds no picture: a pass then reads white,
  // whose luma is white too.
  const zonal::Picture* PassSource();

  // The learner's own mask, while the block inspector uses one; emits MaskChanged when it changes.
  const std::optional<CustomMask>& Mask() const { return mask_; }
  void SetMask(std::optional<CustomMask> mask);

 signals:
  // The source view holds a new picture; the result view has gone back to white.
  void SourceChanged();
  // The passes now read the luma (on) or the red component again.
  void LumaChanged(bool on);
  // The learner's own mask was made, changed or dropped.
  void MaskChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm1& form_;
  QMenu* menu_;
  QPoint menuPoint_{-1, -1};
  bool luma_ = false;
  std::optional<zonal::Picture> lumaSource_;  // the luma of the source view's picture, once made
  std::optional<CustomMask> mask_;
};

// Adds the checkable entry "Use Luma (BT.601)" (Ctrl+L), off, to the context menu: it switches
// extras.Luma(). Returns the entry.
QAction* InstallLumaEntry(WindowExtras& extras);

// The luma (the core's ToLuma) of the part of `picture` the passes read, its 400 × 400 area: what
// they read while the luma is on.
zonal::Picture AreaLuma(const zonal::Picture& picture);

// What the passes of `form` read: its extras' PassSource(), or the source view's picture when the
// form has no extras.
const zonal::Picture* PassSource(TForm1& form);
// Whether the passes of `form` read the luma.
bool UsesLuma(const TForm1& form);
// A tool window's caption: `title`, and " (luma)" while the form's passes read the luma.
QString ToolCaption(const TForm1& form, const QString& title);
