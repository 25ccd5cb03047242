// The window program's command line as a table: what each line asks for and which arguments are
// taken as FILE.
#include "command_line.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using Action = CommandLine::Action;

struct LineCase {
  QStringList arguments;  // after the program's name, with Qt's own options already taken out
  Action action;
  QStringList files;
  QString error;
};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsTheLine) {
  const LineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("zonal")} + c.arguments);
  EXPECT_EQ(line.action, c.action);
  if (c.action == Action::Run) {
    EXPECT_EQ(line.files, c.files);
  }
  EXPECT_EQ(line.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    testing::Values(
        LineCase{{}, Action::Run, {}, {}}, LineCase{{"a b.png"}, Action::Run, {"a b.png"}, {}},
        // "--" ends the options: a file whose name begins with "-", even one named like an option.
        LineCase{{"--", "-odd-name.png"}, Action::Run, {"-odd-name.png"}, {}},
        LineCase{{"--", "--help"}, Action::Run, {"--help"}, {}},
        LineCase{{"-"}, Action::Run, {"-"}, {}},  // a lone "-" is a name
        // Help and version win wherever they stand, over files and unknown options.
        LineCase{{"--help"}, Action::Help, {}, {}}, LineCase{{"-h"}, Action::Help, {}, {}},
        LineCase{{"-help"}, Action::Help, {}, {}},
        LineCase{{"a.png", "--version"}, Action::Version, {}, {}},
        LineCase{{"--bogus", "--help"}, Action::Help, {}, {}},
        LineCase{{"--version", "--help"}, Action::Help, {}, {}},
        // Whatever else begins with "-" is named back as it was typed.
        LineCase{{"--bogus"}, Action::Error, {}, "unknown option '--bogus'"},
        LineCase{{"a.png", "-odd-name.png"}, Action::Error, {}, "unknown option '-odd-name.png'"},
        LineCase{{"-style=fusion"}, Action::Error, {}, "unknown option '-style=fusion'"},
        LineCase{{"-v"}, Action::Error, {}, "unknown option '-v'"}));

}  // namespace
