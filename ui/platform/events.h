// Events: the handler type every control's events share and the one way they are raised. The
// bottom of the control layer: it knows nothing of forms, controls or the application.
#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

// Every event handler gets the object that raised the event.
using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Where an exception that left an event handler goes. The application installs its standard
// handling here while it exists; with nothing installed the message goes to standard error.
using TExceptionHandler = void (*)(TObject* sender, const std::exception& error);
void SetExceptionHandler(TExceptionHandler handler);

// Runs an event handler, if one is set. An exception leaving it ends the handler there and goes to
// the installed exception handling; the caller carries on as if the handler had returned.
void FireEvent(const TNotifyEvent& event, TObject* sender);

// The text an exception's message is reported with: a period is appended when the last character
// sorts above "." (a letter or a digit, say), not when it is "." or anything lower.
QString ErrorBoxText(const QString& message);
