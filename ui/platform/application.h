// The application object: the program's title and icon, its forms, the message loop, and the
// standard reporting of an exception that leaves an event handler.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "events.h"
#include "form.h"

class QMessageBox;
class QWidget;

// What the standard exception reporting shows: a stop box with a single OK button.
struct TErrorBox {
  QString Title;
  QString Text;
};

// The title an executable gets from its path: the file name without its directory, cut at its
// first ".", every character after the first one lower-cased ("/opt/DEMO.EXE" gives "Demo").
QString ApplicationTitleFromPath(const QString& path);

// The modal box the standard exception reporting runs: critical icon, single OK button.
std::unique_ptr<QMessageBox> MakeErrorBox(const TErrorBox& box, QWidget* parent = nullptr);

class TApplication {
 public:
  // Creates the Qt application, takes the title from the executable's name and sets the icon from
  // the resource ":/MAINICON" when the program carries one. Becomes `Application`, and handles the
  // exceptions that leave event handlers until it is destroyed.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Kept for the usual start-up sequence; there is nothing further to set up.
  void Initialize() {}

  // Creates a form of class T, stores it in `reference` before its construction completes (so its
  // creation handler can already use it), and raises its creation event once it is built. The
  // first form created becomes the main form. The application owns the form.
  template <class T>
  void CreateForm(T*& reference) {
    auto owned = std::make_unique<T>();
    reference = owned.get();
    TForm* form = owned.get();
    forms_.push_back(std::move(owned));
    form->AfterConstruction();
  }

  // Shows the main form and runs the message loop until the main form is closed.
  int Run();

  const QString& Title() const { return title_; }

  // The standard handling of an exception that left an event handler of `sender`: shows its
  // message in the error box. The program goes on afterwards.
  void HandleException(TObject* sender, const std::exception& error);
  void ShowException(const std::exception& error);

  // When set, the standard exception reporting hands the finished box to this function instead of
  // showing it modally. Used by the tests to read the box without a person to press OK.
  std::function<void(const TErrorBox&)> OnErrorBox;

 private:
  QApplication qt_;
  QString title_;
  // In the order of creation, the main form first. Declared after qt_, so every form is gone
  // before the Qt application is.
  std::vector<std::unique_ptr<TForm>> forms_;
};

// The one application object of the process, set while a TApplication exists.
extern TApplication* Application;
