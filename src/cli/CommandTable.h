#pragma once

#include <memory>
#include <vector>

#include "cli/CCommand.h"

// Every command of zephyrcask-cli, in the order --help lists them.
std::vector<std::unique_ptr<CCommand>> CommandTable();
