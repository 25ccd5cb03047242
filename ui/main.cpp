// The window program: builds the main window and runs until it is closed.
#include "Unit1.h"
#include "platform/application.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  Application->Initialize();
  Application->CreateForm(Form1);
  return Application->Run();
}
