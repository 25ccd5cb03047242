// The program's own command line: `zonal [FILE]`, `zonal -- FILE`, `zonal --help` and
// `zonal --version`. Qt takes its own options (-style, -platform, …) out of the arguments when the
// application object is built; whatever else begins with "-" is a usage error.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
  enum class Action {
    Run,      // open the window, on `files` when there are any
    Help,     // print HelpText() to standard output and exit with 0
    Version,  // print VersionText() to standard output and exit with 0
    Error,    // print `error` and UsageText() to standard error and exit with 2
  };
  Action action = Action::Run;
  QStringList files;  // the arguments that are not options, in order ("--" ends the options)
  QString error;      // what is wrong, for Action::Error
};

// Reads `arguments` as QCoreApplication::arguments() gives them: the program's name first.
// --help and --version win over anything else on the line.
CommandLine ParseCommandLine(const QStringList& arguments);

// The program's arguments as the system passed them, before Qt has taken its own out.
QStringList RawArguments(int argc, const char* const* argv);

// The short usage lines, the full help (usage, Qt's options, the shortcuts, the manual) and the
// version line; each ends with a newline.
QString UsageText();
QString HelpText();
QString VersionText();

// Where the command line's answer is printed and what the program then returns: for Help,
// Version and Error it prints to standard output or standard error and gives the exit status;
// for Run it prints nothing and gives -1.
int AnswerCommandLine(const CommandLine& line);
