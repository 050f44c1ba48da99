#pragma once

#include <string>
#include <string_view>

// Which characters separate the parts of a path. Windows: backslash and colon
// (the slash is an ordinary character). Posix: the slash only (a backslash is
// an ordinary character). Text stored in files always uses the Windows form.
enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::Posix;
#endif

// Replaces the extension (from the last "." after the last separator, any case)
// by extension, or appends extension when the name has none.
std::string ChangeFileExt(std::string_view path, std::string_view extension,
                          PathStyle style = kHostPathStyle);

// Everything after the last separator (the whole path when there is none).
std::string ExtractFileName(std::string_view path, PathStyle style = kHostPathStyle);

// Everything up to and including the last separator ("" when there is none).
std::string ExtractFilePath(std::string_view path, PathStyle style = kHostPathStyle);
