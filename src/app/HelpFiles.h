#pragma once

#include <QString>

// Where the user's manual is: share/zephyrcask/help beside the program's bin/ folder, where
// `cmake --install` puts it and where the build puts a copy, so that no path of the build is compiled in.
QString HelpIndexPath();
