/*
 * Checks TVDaemonOptions::Parse against a table of command lines, each row giving the arguments,
 * the expected action and the expected config file. The single parameterised test compares both
 * and requires an error text exactly when the action is Error. The rows cover long, short and
 * slash-style switches in either case, --config in separate and joined form, and a repeated
 * identical action. They also cover the refused cases: a missing or empty file name, an unknown
 * switch, and two different actions.
 */
#include "service/daemon/daemon_options.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

using Action = TVDaemonOptions::Action;

struct OptionsCase {
    const char *name;
    QStringList arguments;
    Action action;
    QString configFile;
};

// A row is shown by its name.
void PrintTo(const OptionsCase &row, std::ostream *os) { *os << row.name; }

// An empty argument list means Run, and {} as configFile means no file was named; every Error row
// also expects no config file.
const OptionsCase kCases[] = {
    {"NothingRuns", {}, Action::Run, {}},
    {"Help", {"--help"}, Action::Help, {}},
    {"ShortHelp", {"-h"}, Action::Help, {}},
    {"Version", {"--version"}, Action::Version, {}},
    {"ConfigSeparate", {"--config", "/tmp/q.conf"}, Action::Run, "/tmp/q.conf"},
    {"ConfigJoined", {"--config=/tmp/q.conf"}, Action::Run, "/tmp/q.conf"},
    {"Install", {"--install"}, Action::Install, {}},
    {"InstallWindowsStyle", {"/INSTALL"}, Action::Install, {}},
    {"InstallAnyCase", {"/install"}, Action::Install, {}},
    {"InstallWithConfig", {"--config", "a.conf", "/INSTALL"}, Action::Install, "a.conf"},
    {"Uninstall", {"--uninstall"}, Action::Uninstall, {}},
    {"UninstallWindowsStyle", {"/UNINSTALL"}, Action::Uninstall, {}},
    {"SameActionTwice", {"--install", "/INSTALL"}, Action::Install, {}},
    {"ConfigWithoutFile", {"--config"}, Action::Error, {}},
    {"ConfigEmpty", {"--config="}, Action::Error, {}},
    {"Unknown", {"--daemonize"}, Action::Error, {}},
    {"InstallAndUninstall", {"--install", "--uninstall"}, Action::Error, {}},
    {"HelpAndInstall", {"--help", "--install"}, Action::Error, {}},
};

class DaemonOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(DaemonOptions, ReadsTheCommandLine)
{
    const OptionsCase &row = GetParam();
    const TVDaemonOptions options = TVDaemonOptions::Parse(row.arguments);
    EXPECT_EQ(options.action, row.action);
    EXPECT_EQ(options.configFile, row.configFile);
    // Comparing emptiness with the row's Error-ness fails both ways: an Error without text, or a
    // text beside a valid action.
    EXPECT_EQ(options.errorText.isEmpty(), row.action != Action::Error) << options.errorText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, DaemonOptions, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
