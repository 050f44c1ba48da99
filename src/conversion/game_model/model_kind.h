#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A text model starts with this line, ended by LF or CR LF; every other file
// is a binary model. The file name's extension plays no part.
inline constexpr std::string_view kTextModelFirstLine = "# Colobot text model";

// How many bytes from a file's start tell its kind: the first line and CR LF.
inline constexpr std::size_t kModelKindProbeSize = kTextModelFirstLine.size() + 2;

// True when firstBytes, the file's first kModelKindProbeSize bytes (all of
// them when the file is shorter), start a text model.
bool StartsTextModel(std::string_view firstBytes);

// True when the file at path is a text model. Throws EInOutError when it
// cannot be opened or read.
bool IsTextModel(const std::string& path);
