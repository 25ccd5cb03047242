// The window program: answers --help and --version, or builds the main window and runs until it is
// closed.
#include "Unit1.h"
#include "block_inspector.h"
#include "colour_window.h"
#include "command_line.h"
#include "compare_window.h"
#include "file_commands.h"
#include "platform/application.h"
#include "quality_window.h"
#include "startup_picture.h"
#include "window_extras.h"

int main(int argc, char* argv[]) {
  // --help and --version are answered before Qt connects to a display, so they work without one.
  // Anything else waits for Qt to take its own options out of the line.
  const CommandLine early = ParseCommandLine(RawArguments(argc, argv));
  if (early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version) {
    return AnswerCommandLine(early);
  }

  TApplication application(argc, argv);
  const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
  if (const int status = AnswerCommandLine(line); status >= 0) return status;
  TakeStartupPicture(line.files);
  Application->Initialize();
  Application->CreateForm(Form1);
  // Owned by the form: the context menu, its shortcuts and the tool windows.
  auto* extras = new WindowExtras(*Form1);
  new FileCommands(*extras);
  InstallQualityCurve(*extras);
  InstallCompareWindow(*extras);
  InstallColourWindow(*extras);
  new BlockInspector(*extras);
  extras->AddSeparator();
  InstallLumaEntry(*extras);
  return Application->Run();
}
