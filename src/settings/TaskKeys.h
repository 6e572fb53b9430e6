#pragma once

#include <QLatin1String>

// The sections and keys of task files (".ilt", ".elt") and of the saved logons in
// the per-user store. Their texts are a file format: task files written by other
// versions must keep loading.
namespace TaskKeys {
// Sections
inline constexpr QLatin1String kImportSection("Import");
inline constexpr QLatin1String kExportSection("Export");
inline constexpr QLatin1String kSourceDBSection("SourceDB");
inline constexpr QLatin1String kTargetDBSection("TargetDB");

// Keys of the "Import" and "Export" sections
inline constexpr QLatin1String kSchema("Schema");
inline constexpr QLatin1String kTable("Table");
inline constexpr QLatin1String kLobField("LobField");
inline constexpr QLatin1String kLoadFolder("LoadFolder");
inline constexpr QLatin1String kIncludeSubFolder("IncludeSubFolder");
inline constexpr QLatin1String kNameField("NameField");
inline constexpr QLatin1String kHasFolderField("HasFolderField");
inline constexpr QLatin1String kFolderField("FolderField");
inline constexpr QLatin1String kIncludeNameExt("IncludeNameExt");
inline constexpr QLatin1String kImportType("ImportType");
inline constexpr QLatin1String kExtType("ExtType");
inline constexpr QLatin1String kExt("Ext");
inline constexpr QLatin1String kFromType("FromType");
inline constexpr QLatin1String kWhere("Where");
inline constexpr QLatin1String kQuery("Query");
inline constexpr QLatin1String kNameType("NameType");
inline constexpr QLatin1String kExtField("ExtField");
inline constexpr QLatin1String kUnloadFolder("UnloadFolder");
inline constexpr QLatin1String kSubFolderCreateType("SubFolderCreateType");
inline constexpr QLatin1String kCreateSubFolder("CreateSubFolder");
inline constexpr QLatin1String kSubCount("SubCount");
inline constexpr QLatin1String kSubField("SubField");
inline constexpr QLatin1String kManifest("Manifest");
inline constexpr QLatin1String kSkipExisting("SkipExisting");

// Keys of a logon: the "SourceDB" and "TargetDB" sections and the saved logons
inline constexpr QLatin1String kDBType("DBType");
inline constexpr QLatin1String kSavePassword("SavePassword");
// The saved logons spell this one with a blank; task files without.
inline constexpr QLatin1String kStoreSavePassword("Save Password");
inline constexpr QLatin1String kPasswordEncrypted("PasswordEncrypted");
inline constexpr QLatin1String kPassword("Password");
inline constexpr QLatin1String kUseUnicode("UseUnicode");
inline constexpr QLatin1String kHostname("Hostname");
inline constexpr QLatin1String kPort("Port");
inline constexpr QLatin1String kUsername("Username");
inline constexpr QLatin1String kDatabase("Database");
inline constexpr QLatin1String kServer("Server");
inline constexpr QLatin1String kProtocol("Protocol");
inline constexpr QLatin1String kUseSSH("UseSSH");
inline constexpr QLatin1String kSSHHost("SSHHost");
inline constexpr QLatin1String kSSHPort("SSHPort");
inline constexpr QLatin1String kSSHUserName("SSHUserName");
inline constexpr QLatin1String kSSHSavePassword("SSHSavePassword");
inline constexpr QLatin1String kSSHPasswordEncrypted("SSHPasswordEncrypted");
inline constexpr QLatin1String kSSHPassword("SSHPassword");
// Written only for a tunnel that does not log on with a password, so that a
// password logon keeps the form older versions read.
inline constexpr QLatin1String kSSHAuthentication("SSHAuthentication");
inline constexpr QLatin1String kSSHKeyFile("SSHKeyFile");
inline constexpr QLatin1String kSSHPassphraseEncrypted("SSHPassphraseEncrypted");
inline constexpr QLatin1String kSSHPassphrase("SSHPassphrase");
} // namespace TaskKeys
