/*
 * Turns the program's arguments into a CommandLine and answers those that need no window.
 * RawArguments makes the list, ParseCommandLine picks an action from it and gathers the file names
 * without printing, and AnswerCommandLine prints the text that belongs to the action. Its result
 * is an exit status, or -1 when the program should go on and run.
 */
#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

// The argument that brought the unknown option `name` ("-name", "--name" or "--name=VALUE").
QString UnknownArgument(const QStringList& arguments, const QString& name) {
  // Argument 0 is the program's name. The search ends at "--", since what follows is a file even
  // when it looks like an option.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--")) break;
    const QString bare =
        argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
    // For "--size=3" the bare form is "size=3" and the part before "=" is "size", so the argument
    // is returned whole, as it was typed.
    if (argument.startsWith(u'-') && bare.section(u'=', 0, 0) == name) return argument;
  }
  return u'-' + name;
}

// Raw literals, so the text reads here as it prints.
const char kUsage[] = R"(Usage: zonal [QT-OPTION]... [FILE]
       zonal [QT-OPTION]... -- FILE
       zonal --help | --version
)";

// The literal starts with a line break, which makes the blank line between the usage and this text
// in HelpText.
const char kHelpBody[] = R"(
Shows a picture beside its zonal coding: every 8 x 8 block keeps the DCT coefficients
[u][v] with u + v <= N, N from the window's slider, and is rebuilt from what was kept.

FILE is the picture to show instead of demo.bmp from the current directory: BMP
(.bmp, .dib), PNG (.png) or JPEG (.jpg, .jpeg, .jpe, .jfif). A name that begins with
"-" goes after "--".

Options:
  -h, --help        show this help and exit
  --version         show the version and exit
  --                take what follows as FILE, even when it begins with "-"

Qt's own options may come before FILE, among them:
  -platform NAME    the window system: xcb, wayland, offscreen, ...
  -style NAME       the controls' style: fusion, windows, ...
  -stylesheet FILE  a Qt style sheet for the controls
  -reverse          lay the window out from right to left
The others are in the documentation of QGuiApplication and QApplication.

Shortcuts in the window (the context menu, opened with the right mouse button or the
Menu key, holds the same commands):
  Ctrl+O            open a picture (or drop a picture file on the window)
  Ctrl+S            save the result view as PNG or BMP
  Ctrl+Shift+S      save the error picture of the last pass
  Ctrl+I            inspect the block under the pointer (or double-click a view);
                    in the inspector the arrow keys step, Escape closes
  Ctrl+R            the quality curve: PSNR and SSIM against N
  Ctrl+T            compare methods: every transform and rule against K kept
  Ctrl+K            colour as JPEG codes it: YCbCr, 4:4:4 / 4:2:2 / 4:2:0;
                    in the Colour window Ctrl+J saves its colour JPEG
  Ctrl+C            in a tool window, copy its figures as text

The manual: man zonal. zonal-cli does the same work from the command line.
)";

// Converts to the locale's encoding, and flushes so that the text doesn't wait in the stream's
// buffer.
void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Qt's own options are single-dash words (-style, -platform); ours read the same way, so "-help"
  // is --help and a single-dash word is never taken apart into letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);

  CommandLine line;
  // parse() only reports a failure, whereas process() would print and exit by itself. Help and
  // version are tested before the result, so "--help --nope" still shows the help.
  const bool parsed = parser.parse(arguments);
  if (parser.isSet(help)) {
    line.action = CommandLine::Action::Help;
  } else if (parser.isSet(version)) {
    line.action = CommandLine::Action::Version;
  } else if (!parsed) {
    line.action = CommandLine::Action::Error;
    const QStringList unknown = parser.unknownOptionNames();
    // The parser gives an unknown option's name without its dashes, so the argument is looked up
    // again for the message. Other errors keep the parser's own text.
    line.error = unknown.isEmpty() ? parser.errorText()
                                   : QStringLiteral("unknown option '%1'")
                                         .arg(UnknownArgument(arguments, unknown.first()));
  }
  // Gathered whatever the action is, and not limited in number here. When no branch above was
  // taken, the action is the one CommandLine starts with.
  line.files = parser.positionalArguments();
  return line;
}

QStringList RawArguments(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

QString UsageText() {
  return QString::fromUtf8(kUsage);
}

QString HelpText() {
  return QString::fromUtf8(kUsage) + QString::fromUtf8(kHelpBody);
}

QString VersionText() {
  // The version is joined in as a neighbouring literal, so ZONAL_VERSION has to be defined as a
  // quoted string.
  return QStringLiteral("zonal " ZONAL_VERSION "\n");
}

int AnswerCommandLine(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::Run:
      // Not an exit status: it lies apart from the 0 and 2 returned below, so the caller can tell
      // "go on" from "exit".
      return -1;
    case CommandLine::Action::Help:
      Print(stdout, HelpText());
      return kExitOk;
    case CommandLine::Action::Version:
      Print(stdout, VersionText());
      return kExitOk;
    case CommandLine::Action::Error:
      // Errors go to stderr with the short usage only, which keeps stdout for text that was asked
      // for.
      Print(stderr, QStringLiteral("zonal: ") + line.error + u'\n' + UsageText());
      return kExitUsage;
  }
  // Reached only if the action holds a value outside the enumeration, which then counts as a usage
  // error.
  return kExitUsage;
}
