/*
 * Sets up the process-wide application object and takes it down again. Exceptions from event
 * handlers come back to it through the global Application and end as a titled box, handed to
 * OnErrorBox or shown modally.
 */
#include "application.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include "threads/threads.h"

TApplication* Application = nullptr;

QString ApplicationTitleFromPath(const QString& path) {
  QString name = QFileInfo(path).fileName();
  // The first dot counts, not the last: "demo.v2.exe" gives "Demo", and a name beginning with a
  // dot gives an empty title.
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

std::unique_ptr<QMessageBox> MakeErrorBox(const TErrorBox& box, QWidget* parent) {
  auto dialog = std::make_unique<QMessageBox>(parent);
  dialog->setIcon(QMessageBox::Critical);
  dialog->setWindowTitle(box.Title);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setText(box.Text);
  dialog->setStandardButtons(QMessageBox::Ok);
  dialog->setDefaultButton(QMessageBox::Ok);
  return dialog;
}

TApplication::TApplication(int& argc, char** argv) : qt_(argc, argv) {
  // The window's work runs on its UI thread, the core's included: no batch threads.
  zonal::UseCallingThreadOnly();
  title_ = ApplicationTitleFromPath(QCoreApplication::applicationFilePath());
  if (QFile::exists(QStringLiteral(":/MAINICON"))) {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
  }
  Application = this;
  // The handler is a plain function pointer, so the lambda can capture nothing and reaches the
  // object through Application, set just before.
  SetExceptionHandler([](TObject* sender, const std::exception& error) {
    Application->HandleException(sender, error);
  });
}

TApplication::~TApplication() {
  if (Application != this) return;
  SetExceptionHandler(nullptr);
  // Members are destroyed after this body, so the forms go while Application is already null.
  Application = nullptr;
}

int TApplication::Run() {
  if (forms_.empty()) return 0;
  forms_.front()->show();
  return QApplication::exec();
}

void TApplication::HandleException(TObject*, const std::exception& error) {
  ShowException(error);
}

void TApplication::ShowException(const std::exception& error) {
  const TErrorBox box{title_, ErrorBoxText(QString::fromUtf8(error.what()))};
  if (OnErrorBox) {
    OnErrorBox(box);
    return;
  }
  MakeErrorBox(box)->exec();
}
