#include "startup_picture.h"

#include <QFile>

#include "view/view.h"

namespace {

std::string& Name() {
  static std::string name = zonal::kDemoFileName;
  return name;
}

}  // namespace

const std::string& StartupPictureName() {
  return Name();
}

void SetStartupPictureName(std::string name) {
  Name() = std::move(name);
}

void TakeStartupPicture(const QStringList& files) {
  // File names are bytes in the system's encoding; encodeName gives back the bytes typed.
  if (!files.isEmpty()) SetStartupPictureName(QFile::encodeName(files.front()).toStdString());
}
