#pragma once

#include <string_view>

// The file of a texture map statement ("map_Kd"), after the keyword: its
// options skipped with their arguments as MTL files define them ("-blendu
// on", "-mm base gain", "-s u [v [w]]", ...), then the rest of the line with
// its blanks inside, the blanks at its ends left out. An unknown option
// ("-NAME") is skipped alone.
std::string_view MapFile(std::string_view rest);
