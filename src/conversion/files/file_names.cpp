/*
 * Cuts paths by their text alone, without asking the file system: the last separator of the given
 * style decides, so ExtractFilePath followed by ExtractFileName gives back the whole path.
 */
#include "file_names.h"

namespace {

std::string_view Separators(PathStyle style) {
    return style == PathStyle::Windows ? std::string_view("\\:") : std::string_view("/");
}

}  // namespace

std::string ChangeFileExt(std::string_view path, std::string_view extension, PathStyle style) {
    std::string delimiters(Separators(style));
    delimiters += '.';
    // The dot is searched together with the separators, so a dot in a folder name doesn't count:
    // Posix "a.b/c" with ".txt" gives "a.b/c.txt", not "a.txt".
    const auto last = path.find_last_of(delimiters);
    const auto stem =
        (last != std::string_view::npos && path[last] == '.') ? path.substr(0, last) : path;
    std::string result(stem);
    result += extension;
    return result;
}

std::string ExtractFileName(std::string_view path, PathStyle style) {
    const auto last = path.find_last_of(Separators(style));
    // A path ending in a separator gives "": last + 1 is then the path's size, which substr still
    // accepts.
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string ExtractFilePath(std::string_view path, PathStyle style) {
    const auto last = path.find_last_of(Separators(style));
    return std::string(last == std::string_view::npos ? std::string_view()
                                                      : path.substr(0, last + 1));
}
