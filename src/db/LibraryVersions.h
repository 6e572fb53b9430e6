#pragma once

#include <QString>

// The versions of the SSH and cipher libraries the program runs on (not the ones
// it was built against), for the about box.
QString LibSshVersion();
QString NettleVersion();
