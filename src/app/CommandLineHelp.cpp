/*
 * Recognises the command-line forms that are not name=value runs. A lone version or help option
 * yields the text to print. "--open", alone or with one file, asks for the main window. An empty
 * answer means the arguments are something else, and the caller goes on to its other modes.
 */
#include "app/CommandLineHelp.h"

QString CommandLineInfoRequest(const QStringList &arguments) {
  // Only a single argument is considered: "--help x" or "-h -V" answer empty and are treated as an
  // ordinary run. The version text comes from the GRAVELIN_VERSION build macro.
  if (arguments.size() != 1)
    return QString();
  const QString &option = arguments.first();
  if (option == QLatin1String("--version") || option == QLatin1String("-V"))
    return QStringLiteral("DB2Gravelin %1\n").arg(QStringLiteral(GRAVELIN_VERSION));
  if (option != QLatin1String("--help") && option != QLatin1String("-h"))
    return QString();
  // The text follows what the processor does. sql is read only without task, matching DoExecute's
  // order. verify without task needs no logon, and a password file must allow no group or other
  // access.
  return QStringLiteral(
      "Usage: db2gravelin                      open the main window\n"
      "       db2gravelin name=value ...       run without windows\n"
      "       db2gravelin --open [FILE]        the main window, then the task file (.ilt, .elt)\n"
      "       db2gravelin -h | --help | -V | --version\n"
      "\n"
      "Arguments of a run without windows (names without regard to case). Each is\n"
      "also taken as an option, with dashes for underscores: --task=FILE or --task FILE,\n"
      "--sql=FILE, --logfile=FILE, --db2-username=NAME, --db2-password-file=FILE.\n"
      "  task=FILE       run an import (.ilt) or export (.elt) task file\n"
      "  sql=FILE        execute the SQL script in FILE (read only when task is not given)\n"
      "  verify=FOLDER   check FOLDER's files against its SHA256SUMS; with an export task\n"
      "                  and its logon, also each row's value against its file. Every\n"
      "                  missing or changed file or value is named on standard output\n"
      "  dryrun=1        with an import task: show per file the key and whether the\n"
      "                  import would insert, update or fail; nothing is written\n"
      "  logfile=FILE    append progress and errors to FILE (nothing is logged without it)\n"
      "  db2_username=, db2_password=, db2_server=, db2_protocol=, db2_hostname=,\n"
      "  db2_port=, db2_unicode=\n"
      "                  log on to DB2 with these instead of the task file's [SourceDB] section\n"
      "  db2_password_file=FILE\n"
      "                  the password is FILE's first line; FILE must be readable by its\n"
      "                  owner alone (chmod 600). Without db2_password= or this, the\n"
      "                  environment variable DB2GRAVELIN_PASSWORD is the password\n"
      "                  (also for a task file's logon saved without its password)\n"
      "  db2_ssh_host=, db2_ssh_port=, db2_ssh_user=, db2_ssh_auth=,\n"
      "  db2_ssh_password=, db2_ssh_key_file=, db2_ssh_passphrase=\n"
      "                  reach the database through an SSH tunnel to db2_ssh_host (a host\n"
      "                  or an alias of ~/.ssh/config); db2_ssh_auth is Password, KeyFile\n"
      "                  or Agent (the default: KeyFile with a key file, Password with a\n"
      "                  password, else Agent)\n"
      "  sqlite_database=, sqlite_unicode=\n"
      "                  log on to an SQLite database file instead\n"
      "\n"
      "Exit status:\n"
      "  0  the run did all it was asked\n"
      "  1  the run failed: no logon, nothing to run, task or SQL file missing or\n"
      "     invalid, a run or script that raised an error, a lost connection;\n"
      "     verify= found a missing or changed file or value\n"
      "  2  a task ran but some records failed (dryrun=1: some files would fail)\n"
      "\n"
      "More in the manual page db2gravelin(1) and the user guide, Help > Content.\n");
}

bool IsWindowRequest(const QStringList &arguments) {
  // "--open" must come first, and a third argument makes the list no window request.
  return (arguments.size() == 1 || arguments.size() == 2) && arguments.first() == QLatin1String("--open");
}

QString FileToOpenInWindow(const QStringList &arguments) {
  // "--open" alone answers empty: the window opens with no file.
  return arguments.size() == 2 && IsWindowRequest(arguments) ? arguments.last() : QString();
}
