/*
 * Prints a JSON value indented two spaces, with invalid UTF-8 replaced.
 */
#include "cli/PrintJson.h"

#include <nlohmann/json.hpp>
#include <ostream>

void PrintJson(const nlohmann::json& value, std::ostream& out)
{
    out << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}
