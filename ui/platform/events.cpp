/*
 * Raises events and sends a std::exception that leaves a handler to the one installed function, or
 * to standard error. Other exception types pass through to the caller.
 */
#include "events.h"

#include <cstdio>

namespace {

TExceptionHandler installedHandler = nullptr;

}  // namespace

void SetExceptionHandler(TExceptionHandler handler) {
  installedHandler = handler;
}

void FireEvent(const TNotifyEvent& event, TObject* sender) {
  if (!event) return;
  try {
    event(sender);
  } catch (const std::exception& error) {
    if (installedHandler != nullptr) {
      installedHandler(sender, error);
    } else {
      std::fprintf(stderr, "%s\n",
                   ErrorBoxText(QString::fromUtf8(error.what())).toLocal8Bit().constData());
    }
  }
}

QString ErrorBoxText(const QString& message) {
  // "Failed" becomes "Failed.", while "Failed!" stays, as "!" sorts below ".". The empty check
  // must come first because back() needs a character.
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}
