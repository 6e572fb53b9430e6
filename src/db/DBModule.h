#pragma once

// Registers the classes of the database kinds "DB2" and "SQLite" with the class
// registry and reads the import settings. Runs at start-up, before the
// application object exists.
void InitializeDBModule();
