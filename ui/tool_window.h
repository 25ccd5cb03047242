// A tool window's entry in the main window's context menu: one window of a kind per main window
// (its direct child, made the first time it is asked for), opened beside the main window and
// worked out afresh when a new picture is loaded. The Quality, Compare and Colour windows open
// this way.
#pragma once

#include <QKeySequence>
#include <QString>

#include "Unit1.h"
#include "tool_placement.h"
#include "window_extras.h"

// The form's tool window of type W, or null before it is first opened.
template <class W>
W* FindToolWindow(TForm1& form) {
  return form.findChild<W*>(QString(), Qt::FindDirectChildrenOnly);
}

// Adds the entry `text`, with the shortcut `keys`, that shows the form's W and brings it to the
// front. The first time it makes it, W(form), at its own size but no larger than the screen has
// room for, and places it beside the main window. An open W recomputes (W::Recompute) whenever
// the source picture changes, or (unless `followsLuma` is false: a window that reads the picture's
// colour) the passes switch between the red component and the luma.
template <class W>
void InstallToolWindow(WindowExtras& extras, const QString& text, const QKeySequence& keys,
                       bool followsLuma = true) {
  TForm1& form = extras.Form();
  extras.AddAction(text, keys, [&form] {
    W* window = FindToolWindow<W>(form);
    if (window == nullptr) {
      window = new W(form);
      window->resize(window->size().boundedTo(ToolWindowRoom(form)));
      PlaceBesideMainWindow(*window, form);
    }
    window->show();
    window->raise();
    window->activateWindow();
  });
  const auto recompute = [&form] {
    if (W* window = FindToolWindow<W>(form)) window->Recompute();
  };
  QObject::connect(&extras, &WindowExtras::SourceChanged, &extras, recompute);
  if (followsLuma) QObject::connect(&extras, &WindowExtras::LumaChanged, &extras, recompute);
}
