/*
 * Tests the DB2 and SQLite logon options. The covered parts are key-name escaping, the description
 * used as the stored name and validation order. Saving and loading through the registry store,
 * task INI files and command-line parameters are covered too, as is handing the values to
 * connection and SSH tunnel parameters. Tests that touch the store or files first create a
 * TTempHome. The helpers build a filled DB2 logon, compare two logons field by field, read one
 * stored value with a marker for absence, and turn a thrown EGravelin into its message.
 */
#include "db/ConnectionParams.h"
#include "db/CryptUtil.h"
#include "db/DB2DBLogonOption.h"
#include "db/SQLiteDBLogonOption.h"
#include "db/SSHConnection.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kList = QStringLiteral("Software\\Tallowmark\\DB2List");

TDB2DBLogonOption MakeOption(const QString &user, const QString &host, const QString &database,
                             const QString &protocol = "TCPIP") {
  TDB2DBLogonOption o;
  o.Username = user;
  // The blank and the double quote make every round trip prove that both survive.
  o.Password = "pa ss\"w0rd";
  o.SavePassword = true;
  o.Database = database;
  o.Protocol = protocol;
  o.Hostname = host;
  o.Port = "50000";
  o.UseUnicode = "True";
  return o;
}

// PasswordEncrypted is left out because loading sets it; the tests check it on its own.
void ExpectSameLogon(const TDB2DBLogonOption &a, const TDB2DBLogonOption &b) {
  EXPECT_EQ(a.Username, b.Username);
  EXPECT_EQ(a.Password, b.Password);
  EXPECT_EQ(a.SavePassword, b.SavePassword);
  EXPECT_EQ(a.Database, b.Database);
  EXPECT_EQ(a.Protocol, b.Protocol);
  EXPECT_EQ(a.Hostname, b.Hostname);
  EXPECT_EQ(a.Port, b.Port);
  EXPECT_EQ(a.UseUnicode, b.UseUnicode);
  EXPECT_EQ(a.UseSSH, b.UseSSH);
  EXPECT_EQ(a.SSHConnectionOption.SSHHost, b.SSHConnectionOption.SSHHost);
  EXPECT_EQ(a.SSHConnectionOption.SSHPort, b.SSHConnectionOption.SSHPort);
  EXPECT_EQ(a.SSHConnectionOption.SSHUserName, b.SSHConnectionOption.SSHUserName);
  EXPECT_EQ(a.SSHConnectionOption.SSHSavePassword, b.SSHConnectionOption.SSHSavePassword);
  EXPECT_EQ(a.SSHConnectionOption.SSHPassword, b.SSHConnectionOption.SSHPassword);
}

QString Value(const QString &key, const QString &name) {
  // The marker stays when nothing is read, telling a missing value from an empty one.
  QString value = "<absent>";
  TRegistryStore().ReadString(key, name, value);
  return value;
}

// Gives an empty string when f throws nothing, and other exception types pass through.
template <typename F> QString ErrorOf(F &&f) {
  try {
    f();
  } catch (const EGravelin &e) {
    return e.Message();
  }
  return QString();
}
} // namespace

// Escaping turns each backslash into "//", and unescaping turns "//" back. Unescaping also turns
// "_$slash$_" into a backslash, so "x_$slash$_y" escapes to itself but lists as "x\y".
TEST(LogonOption, EscapeAndUnescapeKeyNames) {
  struct Case {
    QString name, escaped, listed;
  };
  const QList<Case> cases = {
      {"db2admin@SAMPLE", "db2admin@SAMPLE", "db2admin@SAMPLE"},
      {"dom\\user@h:1:DB", "dom//user@h:1:DB", "dom\\user@h:1:DB"},
      {"a\\\\b", "a////b", "a\\\\b"},
      {"x_$slash$_y", "x_$slash$_y", "x\\y"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TLogonOption::EscapeKeyName(c.name), c.escaped) << c.name.toStdString();
    EXPECT_EQ(TLogonOption::UnescapeKeyName(c.escaped), c.listed) << c.name.toStdString();
  }
  TDB2DBLogonOption o;
  EXPECT_EQ(o.GetListKey(), kList);
  // The key path is the list key, a backslash and the escaped name, so "u\x@d" sits under
  // "u//x@d".
  EXPECT_EQ(o.GetKeyPath("u\\x@d"), kList + "\\u//x@d");
  EXPECT_EQ(o.GetDBType(), "DB2");
  EXPECT_EQ(o.GetDBTypeName(), "DB2");
}

TEST(LogonOption, DescriptionDependsOnProtocol) {
  // Only the exact protocol "Standard" gives user@database; any other value, lower-case "standard"
  // included, gives user@host:port:database.
  EXPECT_EQ(MakeOption("db2inst1", "db.example", "SAMPLE", "Standard").GetDescription(), "db2inst1@SAMPLE");
  EXPECT_EQ(MakeOption("db2inst1", "db.example", "SAMPLE", "TCPIP").GetDescription(),
            "db2inst1@db.example:50000:SAMPLE");
  EXPECT_EQ(MakeOption("u", "h", "D", "standard").GetDescription(), "u@h:50000:D");
}

// Username, Password and then Database, shown as Server, are checked in that order. A pass leaves
// ErrorMessage as it was.
TEST(LogonOption, ValidateChecksInOrder) {
  TDB2DBLogonOption o;
  o.ErrorMessage = "before";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please enter Username.");
  o.Username = "u";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please enter Password.");
  o.Password = "p";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please choose/enter Server.");
  o.Database = "SAMPLE";
  o.ErrorMessage = "kept";
  EXPECT_TRUE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "kept");
}

TEST(LogonOption, RegistryRoundTripsAndListsNames) {
  TTempHome home;
  QList<TDB2DBLogonOption> options = {
      MakeOption("dom\\user", "db.example", "SAMPLE"),
      MakeOption("db2inst1", "10.0.0.7", "LOBS", "Standard"),
      MakeOption("a@b", "h:x", "D\\E"),
  };
  // The second logon keeps no password, and the third adds a tunnel and a backslash in its
  // database name.
  options[1].SavePassword = false;
  options[1].Password.clear();
  options[2].UseSSH = true;
  options[2].SSHConnectionOption = {"gate.example", 2222, "tunnel\\user", true, "ssh:pw@", false};
  for (TDB2DBLogonOption &o : options)
    o.SaveToRegistry(o.GetDescription());

  // The escaped name is the sub key; "\" never splits a logon into levels.
  TRegistryStore store;
  EXPECT_TRUE(store.KeyExists(kList + "\\dom//user@db.example:50000:SAMPLE"));
  EXPECT_TRUE(store.KeyExists(kList + "\\a@b@h:x:50000:D//E"));
  // A key named LastTime never shows in the list, and a key in the "_$slash$_" form lists with a
  // backslash.
  store.CreateKey(kList + "\\LastTime");
  store.CreateKey(kList + "\\old_$slash$_style@DB");

  TDB2DBLogonOption reader;
  QStringList list{"stale"};
  // The stale entry is gone, so loading replaces the list rather than adding to it.
  reader.LoadRecentList(list);
  EXPECT_EQ(list, QStringList({"a@b@h:x:50000:D\\E", "db2inst1@LOBS", "dom\\user@db.example:50000:SAMPLE",
                               "old\\style@DB"}));
  for (const TDB2DBLogonOption &o : options) {
    TDB2DBLogonOption loaded;
    loaded.LoadFromRegistry(o.GetDescription());
    ExpectSameLogon(loaded, o);
    // Every saved logon reads back as enciphered, even the one that kept no password, because the
    // flag is written as 1 either way.
    EXPECT_TRUE(loaded.PasswordEncrypted);
    EXPECT_EQ(loaded.GetDescription(), o.GetDescription());
  }
}

TEST(LogonOption, RegistryValuesInTheirOrderAndForm) {
  TTempHome home;
  TDB2DBLogonOption o = MakeOption("u", "h", "D");
  o.UseSSH = true;
  o.SSHConnectionOption = {"gate", 22, "su", false, "sshpw", false};
  o.SaveToRegistry("n");
  const QString key = kList + "\\n";
  // The names come in the order they are written, and the SSH names appear because UseSSH is set.
  EXPECT_EQ(TRegistryStore().ValueNames(key),
            QStringList({"Save Password", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "SSHHost",
                         "SSHPort", "SSHUserName", "SSHSavePassword", "SSHPasswordEncrypted", "SSHPassword",
                         "Hostname", "Port", "Username", "Database", "Protocol"}));
  EXPECT_EQ(Value(key, "Save Password"), "1");
  EXPECT_EQ(Value(key, "Password"), EncryptPassword(o.Password));
  EXPECT_EQ(Value(key, "UseUnicode"), "1");
  EXPECT_EQ(Value(key, "SSHPort"), "22");
  EXPECT_EQ(Value(key, "SSHSavePassword"), "0");
  EXPECT_EQ(Value(key, "SSHPassword"), ""); // not kept without SSHSavePassword

  // Without the password switch the password is not stored; without SSH no SSH values.
  o.SavePassword = false;
  o.UseSSH = false;
  // Any UseUnicode other than "True" is saved as "0", and "0" loads back as "False".
  o.UseUnicode = "nonsense";
  o.SaveToRegistry("m");
  const QString key2 = kList + "\\m";
  EXPECT_EQ(Value(key2, "Password"), "");
  EXPECT_EQ(Value(key2, "PasswordEncrypted"), "1");
  EXPECT_EQ(Value(key2, "UseUnicode"), "0");
  EXPECT_EQ(Value(key2, "SSHHost"), "<absent>");
  TDB2DBLogonOption loaded;
  loaded.LoadFromRegistry("m");
  EXPECT_EQ(loaded.Password, "");
  EXPECT_EQ(loaded.UseUnicode, "False");
}

TEST(LogonOption, RegistryReadingRules) {
  TTempHome home;
  TRegistryStore store;
  // Every value here is written by hand, without the flags a save would add.
  const QString key = kList + "\\old";
  store.WriteString(key, "Password", "clear text");
  store.WriteString(key, "Database", "");
  store.WriteString(key, "Server", "sample");
  store.WriteString(key, "UseSSH", "0");
  store.WriteString(key, "SSHHost", "ignored");
  TDB2DBLogonOption o;
  o.LoadFromRegistry("old");
  // An empty Database falls back to the Server value, and a password without the PasswordEncrypted
  // flag is read as clear text.
  EXPECT_EQ(o.Database, "sample");
  EXPECT_EQ(o.Password, "clear text");
  EXPECT_FALSE(o.SavePassword);
  EXPECT_FALSE(o.PasswordEncrypted);
  // A raw "0" stays as it is here, unlike the saved-and-loaded form above, and UseSSH 0 leaves the
  // stored SSH host unread.
  EXPECT_EQ(o.UseUnicode, "0");
  EXPECT_FALSE(o.UseSSH);
  EXPECT_EQ(o.SSHConnectionOption.SSHHost, "");
  EXPECT_EQ(o.Protocol, "");
  EXPECT_EQ(o.Port, "");

  // A missing logon is created empty and reads as empty.
  TDB2DBLogonOption fresh;
  // Loading a name that was never saved creates its key.
  fresh.LoadFromRegistry("never saved");
  EXPECT_EQ(fresh.Database, "");
  EXPECT_TRUE(store.KeyExists(kList + "\\never saved"));

  // The SSH group needs its port and password switch.
  store.WriteString(key, "UseSSH", "1");
  EXPECT_EQ(ErrorOf([&] { o.LoadFromRegistry("old"); }), "Failed to get data for 'SSHPort'");
  store.WriteString(key, "SSHPort", "22x");
  EXPECT_EQ(ErrorOf([&] { o.LoadFromRegistry("old"); }), "Invalid data type for 'SSHPort'");
  store.WriteString(key, "SSHPort", "2200");
  EXPECT_EQ(ErrorOf([&] { o.LoadFromRegistry("old"); }), "Failed to get data for 'SSHSavePassword'");
  store.WriteString(key, "SSHSavePassword", "1");
  store.WriteString(key, "SSHPasswordEncrypted", "1");
  store.WriteString(key, "SSHPassword", "not hex!");
  EXPECT_EQ(ErrorOf([&] { o.LoadFromRegistry("old"); }), "Error: not a Hex String");
  store.WriteString(key, "SSHPassword", EncryptPassword("tunnel"));
  o.LoadFromRegistry("old");
  EXPECT_EQ(o.SSHConnectionOption.SSHHost, "ignored");
  EXPECT_EQ(o.SSHConnectionOption.SSHPort, 2200);
  EXPECT_EQ(o.SSHConnectionOption.SSHPassword, "tunnel");
}

TEST(LogonOption, LastServer) {
  TTempHome home;
  TDB2DBLogonOption o;
  // Nothing stored yet gives an empty last server.
  EXPECT_EQ(o.GetLastServer(), "");
  QStringList list{"x"};
  o.LoadRecentList(list);
  EXPECT_TRUE(list.isEmpty());
  // The last server is a value on the list key itself, stored with its backslash intact and never
  // listed as a logon; loading still empties the list.
  o.SetLastServer("dom\\user@db:1:D");
  EXPECT_EQ(o.GetLastServer(), "dom\\user@db:1:D");
  EXPECT_EQ(Value(kList, "LastServer"), "dom\\user@db:1:D");
  o.LoadRecentList(list);
  EXPECT_TRUE(list.isEmpty());
}

TEST(LogonOption, IniRoundTripAndKeyOrder) {
  TTempHome home;
  const QString file = home.File("task.elt");
  TDB2DBLogonOption o = MakeOption("dom\\user", "db.example", "SAMPLE");
  o.SavePassword = false;
  o.UseSSH = true;
  o.SSHConnectionOption = {"gate.example", 2222, "su", false, "ssh pw", false};
  // The file gets one section with both passwords, though SavePassword and SSHSavePassword are
  // off.
  o.SaveToIni(file, "SourceDB");
  TIniFile ini(file);
  // The INI form adds DBType after UseSSH and otherwise keeps the registry order.
  EXPECT_EQ(ini.ReadSection("SourceDB"),
            QStringList({"SavePassword", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "DBType",
                         "SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword", "SSHPasswordEncrypted",
                         "SSHPassword", "Hostname", "Port", "Username", "Database", "Protocol"}));
  // The INI form keeps the passwords enciphered whatever the save switches say.
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", ""), EncryptPassword(o.Password));
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPassword", ""), EncryptPassword("ssh pw"));
  EXPECT_EQ(ini.ReadString("SourceDB", "DBType", ""), "DB2");
  EXPECT_EQ(ini.ReadString("SourceDB", "UseUnicode", ""), "1");
  // The task file is left unreadable by group and others.
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

  TDB2DBLogonOption loaded;
  const QString oldCurrent = QDir::currentPath();
  // The working directory is restored right after, so later tests see the usual one.
  QDir::setCurrent(home.Path());
  loaded.LoadFromIni("task.elt", "SourceDB"); // a relative name reads the same file
  QDir::setCurrent(oldCurrent);
  ExpectSameLogon(loaded, o);
  EXPECT_TRUE(loaded.PasswordEncrypted);
}

TEST(LogonOption, IniDefaults) {
  TTempHome home;
  // The Port in the other section must not leak into SourceDB.
  const QString file =
      WriteBytes(home.File("t.ilt"), "[SourceDB]\nUsername=u\nPassword=plain\nServer=sample\nUseSSH=1\n"
                                     "SSHHost=gate\n[Other]\nPort=1\n");
  TDB2DBLogonOption o;
  o.LoadFromIni(file, "SourceDB");
  // A missing Port reads as "3306", a missing SSHPort as 22, and a missing SSHSavePassword as
  // false.
  EXPECT_EQ(o.Port, "3306");
  EXPECT_EQ(o.Database, ""); // no fallback to "Server" in this form
  EXPECT_EQ(o.Password, "plain");
  EXPECT_EQ(o.UseUnicode, "False");
  EXPECT_TRUE(o.UseSSH);
  EXPECT_EQ(o.SSHConnectionOption.SSHHost, "gate");
  EXPECT_EQ(o.SSHConnectionOption.SSHPort, 22);
  EXPECT_FALSE(o.SSHConnectionOption.SSHSavePassword);

  // The flag says enciphered, but "xyz1" is not hex, so loading fails.
  WriteBytes(file, "[SourceDB]\nPasswordEncrypted=1\nPassword=xyz1\n");
  EXPECT_EQ(ErrorOf([&] { o.LoadFromIni(file, "SourceDB"); }), "Error: not a Hex String");
}

TEST(LogonOption, CommandLine) {
  TDB2DBLogonOption o;
  o.SavePassword = true;
  o.UseSSH = true;
  // Keys ignore case and values are trimmed of blanks, tabs and newlines. "server" fills Database,
  // a missing protocol becomes "Standard", the unrelated task key is ignored, and SavePassword and
  // UseSSH stay as set.
  o.LoadFromCmdLine({"task=x.elt", "SERVER= sample ", "username=\tdb2inst1\n", "password=pw"});
  EXPECT_EQ(o.Database, "sample");
  EXPECT_EQ(o.Username, "db2inst1");
  EXPECT_EQ(o.Password, "pw");
  EXPECT_EQ(o.Protocol, "Standard");
  EXPECT_EQ(o.UseUnicode, "False");
  EXPECT_EQ(o.Hostname, "");
  EXPECT_EQ(o.Port, "");
  EXPECT_TRUE(o.SavePassword);
  EXPECT_TRUE(o.UseSSH);

  // The db2_ keys win; a blank one falls back; db2_unicode is lower-cased.
  o.LoadFromCmdLine({"db2_username=  ", "username=fallback", "DB2_Server=LOBS", "server=other",
                     "db2_protocol=TCPIP", "db2_hostname=h", "db2_port= 50001", "port=1",
                     "db2_unicode= TRUE ", "db2_password=p w"});
  EXPECT_EQ(o.Username, "fallback");
  EXPECT_EQ(o.Database, "LOBS");
  EXPECT_EQ(o.Protocol, "TCPIP");
  EXPECT_EQ(o.Hostname, "h");
  EXPECT_EQ(o.Port, "50001");
  EXPECT_EQ(o.UseUnicode, "true");
  EXPECT_EQ(o.Password, "p w");
  // Each pair is led by a space and its value quoted, in the order user, password, server,
  // protocol, host, port, unicode.
  EXPECT_EQ(o.GetCmdLine(),
            " db2_username=\"fallback\" db2_password=\"p w\" db2_server=\"LOBS\" "
            "db2_protocol=\"TCPIP\" db2_hostname=\"h\" db2_port=\"50001\" db2_unicode=\"true\"");

  // What GetCmdLine writes, LoadFromCmdLine reads back (values without quotes).
  TDB2DBLogonOption back;
  QStringList params;
  // Splitting at spaces breaks "p w" into "db2_password=p" and a lone "w", so the password reads
  // back as "p"; the check below looks only at the description.
  for (QString pair : o.GetCmdLine().trimmed().split(' ', Qt::SkipEmptyParts))
    params << pair.remove('"');
  back.LoadFromCmdLine(params);
  EXPECT_EQ(back.GetDescription(), "fallback@h:50001:LOBS");
}

TEST(LogonOption, AssignToConnectionAndTunnel) {
  TDB2DBLogonOption o = MakeOption("u", "db.example", "SAMPLE");
  o.SSHConnectionOption = {"gate", 2022, "su", true, "sp", false};
  TConnectionParams connection;
  TSSHConnection tunnel;
  // The port is parsed to a number, UseUnicode goes into ProviderOptions, and the four SSH fields
  // fill the tunnel.
  o.AssignTo(connection, tunnel);
  EXPECT_EQ(connection.Server, "db.example");
  EXPECT_EQ(connection.Port, 50000);
  EXPECT_EQ(connection.Database, "SAMPLE");
  EXPECT_EQ(connection.Username, "u");
  EXPECT_EQ(connection.Password, o.Password);
  EXPECT_EQ(connection.ProviderOptions.value("UseUnicode"), "True");
  EXPECT_EQ(tunnel.Host, "gate");
  EXPECT_EQ(tunnel.Port, 2022);
  EXPECT_EQ(tunnel.User, "su");
  EXPECT_EQ(tunnel.Password, "sp");

  // A port that is no number stops after the server.
  TConnectionParams partial;
  o.Hostname = "other";
  o.Port = "50k";
  // Server is set before the port is parsed, so the failure leaves Database untouched; an empty
  // port fails the same way.
  EXPECT_EQ(ErrorOf([&] { o.AssignToConnection(partial); }), "'50k' is not a valid integer value");
  EXPECT_EQ(partial.Server, "other");
  EXPECT_EQ(partial.Database, "");
  o.Port = "";
  EXPECT_EQ(ErrorOf([&] { o.AssignToConnection(partial); }), "'' is not a valid integer value");

  // A catalogued alias needs no port.
  TDB2DBLogonOption cmd;
  // With no protocol the logon is Standard, so no port is parsed and any earlier Port is reset to
  // 0.
  cmd.LoadFromCmdLine({"db2_server=SAMPLE", "db2_username=u", "db2_password=p"});
  TConnectionParams alias;
  alias.Port = 99;
  EXPECT_EQ(ErrorOf([&] { cmd.AssignToConnection(alias); }), "");
  EXPECT_EQ(alias.Port, 0);
  EXPECT_EQ(alias.Database, "SAMPLE");
  EXPECT_EQ(alias.ProviderOptions.value("UseUnicode"), "False");
}

TEST(LogonOption, SQLiteKind) {
  TTempHome home;
  TSQLiteDBLogonOption o;
  EXPECT_EQ(o.GetListKey(), "Software\\Tallowmark\\SQLiteList");
  // Only the database file is checked, and the description is the file path itself.
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please choose/enter Database file.");
  o.Database = home.File("data/lobs.db");
  o.UseUnicode = "True";
  EXPECT_TRUE(o.Validate()); // no user name or password needed
  EXPECT_EQ(o.GetDescription(), o.Database);

  o.SaveToRegistry(o.GetDescription());
  QStringList list;
  o.LoadRecentList(list);
  EXPECT_EQ(list, QStringList({o.Database}));
  TSQLiteDBLogonOption fromStore;
  fromStore.LoadFromRegistry(list.first());
  EXPECT_EQ(fromStore.Database, o.Database);
  EXPECT_EQ(fromStore.UseUnicode, "True");

  const QString file = home.File("task.elt");
  o.SaveToIni(file, "SourceDB");
  // The SQLite form writes "SQLite" as DBType, and the file has no password to read back.
  EXPECT_EQ(TIniFile(file).ReadString("SourceDB", "DBType", ""), "SQLite");
  TSQLiteDBLogonOption fromIni;
  fromIni.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(fromIni.Database, o.Database);
  EXPECT_EQ(fromIni.Password, "");

  TSQLiteDBLogonOption fromCmd;
  // The plain "database" key is trimmed like the DB2 keys, and the written keys use the sqlite_
  // prefix.
  fromCmd.LoadFromCmdLine({"database= " + o.Database + " "});
  EXPECT_EQ(fromCmd.Database, o.Database);
  EXPECT_EQ(fromCmd.GetCmdLine(), " sqlite_database=\"" + o.Database + "\" sqlite_unicode=\"True\"");
  TConnectionParams connection;
  fromCmd.AssignToConnection(connection);
  EXPECT_EQ(connection.Database, o.Database);
  EXPECT_EQ(connection.Password, "");
}

// The key settings of a tunnel are stored beside the others; a password tunnel
// keeps the form older versions wrote and read, and a logon saved again keeps no
// key settings it no longer has.
TEST(LogonOption, TunnelKeySettingsRoundTripInBothStores) {
  TTempHome home;
  const QString file = home.File("task.elt");
  TDB2DBLogonOption o = MakeOption("u", "h", "D");
  o.UseSSH = true;
  // The last three fields are the auth method, key file and passphrase.
  o.SSHConnectionOption = {"gate", 22, "su", true, "", false, samKeyFile, "/keys/id_gate", "pass phrase"};
  o.SaveToRegistry("k");
  o.SaveToIni(file, "SourceDB");
  const QString key = kList + "\\k";
  EXPECT_EQ(Value(key, "SSHAuthentication"), "KeyFile");
  EXPECT_EQ(Value(key, "SSHKeyFile"), "/keys/id_gate");
  // The passphrase is stored enciphered, like the passwords.
  EXPECT_EQ(Value(key, "SSHPassphrase"), EncryptPassword("pass phrase"));
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHAuthentication", ""), "KeyFile");
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPassphrase", ""), EncryptPassword("pass phrase"));
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  TDB2DBLogonOption fromRegistry, fromIni;
  fromRegistry.LoadFromRegistry("k");
  fromIni.LoadFromIni(file, "SourceDB");
  for (const TDB2DBLogonOption *loaded : {&fromRegistry, &fromIni}) {
    EXPECT_EQ(loaded->SSHConnectionOption.SSHAuthMethod, samKeyFile);
    EXPECT_EQ(loaded->SSHConnectionOption.SSHKeyFile, "/keys/id_gate");
    EXPECT_EQ(loaded->SSHConnectionOption.SSHPassphrase, "pass phrase");
  }

  // The passphrase is kept only with the password switch (the task file keeps it
  // enciphered whatever the switch says, as it keeps the passwords).
  o.SSHConnectionOption.SSHSavePassword = false;
  o.SaveToRegistry("k");
  // With the save switch off, the registry keeps an empty passphrase.
  EXPECT_EQ(Value(key, "SSHPassphrase"), "");
  // The agent needs no key settings.
  o.SSHConnectionOption.SSHAuthMethod = samAgent;
  o.SaveToRegistry("k");
  o.SaveToIni(file, "SourceDB");
  EXPECT_EQ(Value(key, "SSHAuthentication"), "Agent");
  // With the agent, the key file value is removed from the store, not just left empty.
  EXPECT_EQ(Value(key, "SSHKeyFile"), "<absent>");
  TDB2DBLogonOption agent;
  agent.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(agent.SSHConnectionOption.SSHAuthMethod, samAgent);
  EXPECT_EQ(agent.SSHConnectionOption.SSHKeyFile, "");

  // Saved again with a password, the logon is in the old form again.
  o.SSHConnectionOption.SSHAuthMethod = samPassword;
  o.SSHConnectionOption.SSHPassword = "pw";
  o.SaveToRegistry("k");
  o.SaveToIni(file, "SourceDB");
  // Back to the password method, the SSHAuthentication, key file and passphrase values are all
  // gone.
  EXPECT_EQ(TRegistryStore().ValueNames(key),
            QStringList({"Save Password", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "SSHHost",
                         "SSHPort", "SSHUserName", "SSHSavePassword", "SSHPasswordEncrypted", "SSHPassword",
                         "Hostname", "Port", "Username", "Database", "Protocol"}));
  EXPECT_FALSE(TIniFile(file).ReadSection("SourceDB").contains("SSHAuthentication"));
  // An old task file, without the keys, logs on with the password; a logon without
  // the tunnel shows no tunnel settings of the one loaded before.
  WriteBytes(file, "[SourceDB]\nUseSSH=1\nSSHHost=gate\nSSHPassword=pw\n");
  // The copy starts with key-file settings, so these loads show that the old form resets the
  // method and clears the key file. UseSSH 0 also clears the host.
  TDB2DBLogonOption old = fromIni;
  old.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(old.SSHConnectionOption.SSHAuthMethod, samPassword);
  EXPECT_EQ(old.SSHConnectionOption.SSHPassword, "pw");
  EXPECT_EQ(old.SSHConnectionOption.SSHKeyFile, "");
  WriteBytes(file, "[SourceDB]\nUseSSH=0\n");
  old.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(old.SSHConnectionOption.SSHHost, "");
}

TEST(LogonOption, TunnelFromCommandLineArguments) {
  const QStringList db = {"db2_server=D", "db2_protocol=TCPIP", "db2_hostname=h", "db2_port=1",
                          "db2_username=u"};
  struct TCase {
    QStringList ssh;
    TSSHAuthMethod method;
    int port;
  };
  // A password means Password, and a key file means KeyFile unless db2_ssh_auth overrides it. A
  // host alone means Agent, and a missing port gives 22.
  const QList<TCase> cases = {
      {{"db2_ssh_host=gate", "db2_ssh_password= pw "}, samPassword, 22},
      {{"db2_ssh_host=gate", "db2_ssh_port=2200", "db2_ssh_key_file=/k"}, samKeyFile, 2200},
      {{"db2_ssh_host=gate", "db2_ssh_key_file=/k", "db2_ssh_auth=agent"}, samAgent, 22},
      {{"db2_ssh_host=gate"}, samAgent, 22},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.ssh.join(' ').toStdString());
    TDB2DBLogonOption o;
    o.LoadFromCmdLine(db + c.ssh + QStringList{"db2_ssh_user=su", "db2_ssh_passphrase= x "});
    // Any one SSH parameter, here always a host, makes the command line use a tunnel.
    EXPECT_TRUE(o.CmdLineUsesTunnel(db + c.ssh));
    EXPECT_TRUE(o.UseSSH);
    EXPECT_EQ(o.SSHConnectionOption.SSHHost, "gate");
    EXPECT_EQ(o.SSHConnectionOption.SSHPort, c.port);
    EXPECT_EQ(o.SSHConnectionOption.SSHUserName, "su");
    EXPECT_EQ(o.SSHConnectionOption.SSHAuthMethod, c.method);
    EXPECT_EQ(o.SSHConnectionOption.SSHPassphrase, " x "); // a secret keeps its blanks
  }
  TDB2DBLogonOption o;
  EXPECT_FALSE(o.CmdLineUsesTunnel(db));
  // An auth name outside Password, KeyFile and Agent stops the load with a message naming the
  // parameter as given.
  EXPECT_EQ(
      ErrorOf([&] {
        o.LoadFromCmdLine(db + QStringList{"db2_ssh_host=g", "db2_ssh_auth=kerberos"});
      }),
      "db2_ssh_auth=kerberos names no way to log on to the SSH server: give Password, KeyFile or Agent.");
  EXPECT_EQ(ErrorOf([&] {
              o.LoadFromCmdLine(db + QStringList{"db2_ssh_host=g", "db2_ssh_port=x"});
            }),
            "'x' is not a valid integer value");
  // Every SSH parameter name is also a known command-line name.
  for (const QString &name : TDB2DBLogonOption::SSHCmdLineNames())
    EXPECT_TRUE(TDB2DBLogonOption::CmdLineNames().contains(name)) << name.toStdString();
}
