// The window program: builds the main window and runs until it is closed.
#include "Unit1.h"
#include "block_inspector.h"
#include "platform/application.h"
#include "window_extras.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  Application->Initialize();
  Application->CreateForm(Form1);
  // Owned by the form: the context menu, its shortcuts and the tool windows.
  auto* extras = new WindowExtras(*Form1);
  new BlockInspector(*extras);
  return Application->Run();
}
