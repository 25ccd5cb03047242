#include "application.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

#include "form.h"

TApplication* Application = nullptr;

QString ApplicationTitleFromPath(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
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
  title_ = ApplicationTitleFromPath(QCoreApplication::applicationFilePath());
  if (QFile::exists(QStringLiteral(":/MAINICON"))) {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
  }
  Application = this;
}

TApplication::~TApplication() {
  forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::RaiseCreate(TForm* form) {
  form->AfterConstruction();
}

int TApplication::Run() {
  if (mainForm_ == nullptr) return 0;
  mainForm_->show();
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

void FireEvent(const TNotifyEvent& event, TObject* sender) {
  if (!event) return;
  try {
    event(sender);
  } catch (const std::exception& error) {
    if (Application != nullptr) {
      Application->HandleException(sender, error);
    } else {
      std::fprintf(stderr, "%s\n",
                   ErrorBoxText(QString::fromUtf8(error.what())).toLocal8Bit().constData());
    }
  }
}
