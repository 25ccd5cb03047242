// The window program: builds the main window and runs until it is closed.
#include "Unit1.h"
#include "block_inspector.h"
#include "compare_window.h"
#include "file_commands.h"
#include "platform/application.h"
#include "quality_window.h"
#include "startup_picture.h"
#include "window_extras.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  Application->Initialize();
  // `zonal FILE`: the arguments Qt has left.
  TakeStartupPicture(QCoreApplication::arguments());
  Application->CreateForm(Form1);
  // Owned by the form: the context menu, its shortcuts and the tool windows.
  auto* extras = new WindowExtras(*Form1);
  new FileCommands(*extras);
  InstallQualityCurve(*extras);
  InstallCompareWindow(*extras);
  new BlockInspector(*extras);
  return Application->Run();
}
