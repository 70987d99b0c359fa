#pragma once

#include <string>

// What the command line says where the shared code reports with the window's words: the window's texts
// are laid out for a fixed box (lines padded with tabs), name its tabs and boxes, and end in error
// numbers a terminal has no use for. A text the command line has words of its own for gets those; any
// other loses its padding, its padded line breaks becoming spaces.
std::string CliText(const std::string& windowText);
