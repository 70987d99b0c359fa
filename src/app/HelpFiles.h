#pragma once

#include <QString>

// The user's manual: installed beside the program, or in the source tree when run from a build.
QString HelpIndexPath();
