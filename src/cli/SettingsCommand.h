#pragma once

#include <iosfwd>
#include <optional>
#include <string>

class CCliDatabase;

// settings: prints each setting as "key=value"; settings KEY VALUE changes one (yes or no). Returns the
// exit code.
int SettingsCommand(CCliDatabase& data, const std::optional<std::string>& key, const std::optional<std::string>& value,
                    std::ostream& out, std::ostream& err);
