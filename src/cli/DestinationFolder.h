#pragma once

#include <string>

// The destination folder as typed: a local one made absolute, a folder on another machine as written.
std::string DestinationFolderOf(const std::string& typed);

// Whether folder (as DestinationFolderOf gives it) is a folder there now; false with *problem the sentence
// that says why not, a machine that cannot be reached or whose host key is not known among them.
bool IsDestinationFolder(const std::string& folder, std::string* problem);
