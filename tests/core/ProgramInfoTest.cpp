/*
 * Checks the version and licence texts the program reports, and how the command line decides
 * between opening the window and running in command-line mode. The library versions are checked
 * against the version macros of the libssh and nettle headers this test is built with. A small
 * TApp subclass installs a made-up argument list to ask for the run mode, then clears it again.
 */
#include "app/ProgramInfo.h"
#include "app/App.h"
#include "app/CommandLineHelp.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <libssh/libssh_version.h>
#include <nettle/version.h>

#include <vector>

TEST(ProgramInfo, NamesTheLibrariesInUseWithTheirVersions) {
  const QList<TComponentVersion> components = ComponentVersions();
  // Four components are expected, in the fixed order Qt, ODBC driver manager, libssh, nettle.
  ASSERT_EQ(components.size(), 4);
  EXPECT_EQ(components[0].Name, "Qt");
  EXPECT_EQ(components[0].Version, QString::fromLatin1(qVersion()));
  EXPECT_EQ(components[1].Name, "ODBC driver manager");
  // unixODBC answers with its own version and the ODBC version it speaks.
  EXPECT_TRUE(
      QRegularExpression(R"(^unixODBC \d+\.\d+ \(ODBC 3\.\d+\)$)").match(components[1].Version).hasMatch())
      << components[1].Version.toStdString();
  EXPECT_EQ(components[2].Name, "libssh");
  EXPECT_TRUE(components[2].Version.startsWith(
      QStringLiteral("%1.%2.").arg(LIBSSH_VERSION_MAJOR).arg(LIBSSH_VERSION_MINOR)))
      << components[2].Version.toStdString();
  // Beyond matching major.minor, the libssh text must hold no slash.
  EXPECT_FALSE(components[2].Version.contains('/'));
  EXPECT_EQ(components[3].Name, "nettle");
  EXPECT_EQ(components[3].Version,
            QStringLiteral("%1.%2").arg(NETTLE_VERSION_MAJOR).arg(NETTLE_VERSION_MINOR));
  // GRAVELIN_VERSION is a build macro; the reported version must equal it exactly.
  EXPECT_EQ(ProgramVersion(), GRAVELIN_VERSION);
  EXPECT_TRUE(ProgramLicence().contains("GNU General Public License"));
}

TEST(CommandLineHelp, OnlyALoneOpenWithOrWithoutAFileAsksForTheWindow) {
  EXPECT_TRUE(IsWindowRequest({"--open"}));
  EXPECT_TRUE(IsWindowRequest({"--open", "/tmp/job.elt"}));
  EXPECT_FALSE(IsWindowRequest({}));
  // A window is wanted only when "--open" comes first and is followed by at most one file.
  EXPECT_FALSE(IsWindowRequest({"--open", "a.ilt", "b.ilt"}));
  EXPECT_FALSE(IsWindowRequest({"task=a.ilt", "--open"}));
  EXPECT_EQ(FileToOpenInWindow({"--open", "/tmp/a b/job.elt"}), "/tmp/a b/job.elt");
  EXPECT_TRUE(FileToOpenInWindow({"--open"}).isEmpty());
  EXPECT_TRUE(FileToOpenInWindow({"/tmp/job.elt"}).isEmpty());
  // A file is returned only for exactly "--open" plus one path, and the option is matched
  // case-sensitively.
  EXPECT_TRUE(FileToOpenInWindow({"--open", "/tmp/job.elt", "logfile=x"}).isEmpty());
  EXPECT_TRUE(FileToOpenInWindow({"--OPEN", "/tmp/job.elt"}).isEmpty());
  EXPECT_TRUE(CommandLineInfoRequest({"--help"}).contains("--open [FILE]"));
  EXPECT_TRUE(CommandLineInfoRequest({"--help"}).contains("db2gravelin(1)"));
}

namespace {
class TModeOnlyApp : public TApp {
public:
  // The empty RunGUI lets the object exist just to answer IsCmdLineMode.
  void RunGUI() override {}
};

bool CmdLineModeFor(std::vector<const char *> args) {
  args.insert(args.begin(), "db2gravelin");
  // The strings are literals, so the const_cast is only there for the char ** parameter; they must
  // not be written to.
  TApp::SetCommandLine(int(args.size()), const_cast<char **>(args.data()));
  const bool cmdLine = TModeOnlyApp().IsCmdLineMode();
  // Clears the arguments because the vector's data dies when this function returns.
  TApp::SetCommandLine(0, nullptr);
  return cmdLine;
}
} // namespace

TEST(RunMode, OpeningAFileFromTheDesktopStartsTheWindowAnyOtherArgumentDoesNot) {
  EXPECT_FALSE(CmdLineModeFor({}));
  EXPECT_FALSE(CmdLineModeFor({"--open", "/tmp/job.ilt"}));
  // The desktop's menu entry without a file: "%f" is dropped.
  EXPECT_FALSE(CmdLineModeFor({"--open"}));
  EXPECT_TRUE(CmdLineModeFor({"/tmp/job.ilt"}));
  EXPECT_TRUE(CmdLineModeFor({"--open", "a.ilt", "b.ilt"}));
  // A lone "--open" that is not first still counts as command-line use.
  EXPECT_TRUE(CmdLineModeFor({"task=/tmp/job.ilt", "--open"}));
}
