#include "model_arguments.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "file_names.h"
#include "model_kind.h"
#include "path_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoMatch = "No file matches this pattern";
constexpr std::string_view kNoModels = "No model in this folder";

// Bytes of the UTF-8 sequence at text[at]. Names are bytes on POSIX systems:
// a byte that starts no whole sequence (Latin-1 text) counts alone.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return length;
}

// Windows takes the slash as well as its own separators.
bool IsSeparator(char c) {
    return kHostPathStyle == PathStyle::Windows ? c == '\\' || c == ':' || c == '/' : c == '/';
}

// The text of a system error without the full stop that Windows' texts end in.
std::string ErrorText(const std::error_code& error) {
    std::string text = error.message();
    while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= ' '))
        text.pop_back();
    return text;
}

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

// The names in folder (the current one when empty) that match pattern, sorted.
// Failures to read the folder count as no match: the pattern then names nothing.
std::vector<std::string> MatchingNames(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : HostPath(folder), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = Utf8Path(it->path().filename());
        if (MatchesNamePattern(name, pattern)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void AppendExpansions(const std::string& pattern, std::size_t searchFrom,
                      std::vector<std::string>& paths) {
    // The part with the first wildcard, between the separators around it.
    const std::size_t wildcard = pattern.find_first_of("*?", searchFrom);
    if (wildcard == std::string::npos) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(HostPath(pattern), error))) paths.push_back(pattern);
        return;
    }
    std::size_t partBegin = wildcard;
    while (partBegin > 0 && !IsSeparator(pattern[partBegin - 1])) --partBegin;
    std::size_t partEnd = wildcard;
    while (partEnd < pattern.size() && !IsSeparator(pattern[partEnd])) ++partEnd;

    const std::string folder = pattern.substr(0, partBegin);
    const std::string rest = pattern.substr(partEnd);
    for (const std::string& name :
         MatchingNames(folder, std::string_view(pattern).substr(partBegin, partEnd - partBegin))) {
        const std::string path = folder + name;
        if (rest.empty())
            paths.push_back(path);
        else
            AppendExpansions(path + rest, path.size(), paths);
    }
}

// Windows' prefixes of device and long paths; their "?" is no wildcard.
std::size_t LiteralPrefixLength(const std::string& path) {
    for (std::string_view prefix : {"\\\\?\\", "\\\\.\\"})
        if (path.starts_with(prefix)) return prefix.size();
    return 0;
}

}  // namespace

bool MatchesNamePattern(std::string_view name, std::string_view pattern) {
    // Greedy matching that, on a mismatch, lets the last "*" take one more
    // character: linear in practice, and never worse than quadratic.
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += SequenceLength(name, n);
        } else if (p < pattern.size() && AsciiLower(pattern[p]) == AsciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += SequenceLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size() && n == name.size();
}

bool IsTextModelFile(const std::string& path) {
    try {
        return IsTextModel(path);
    } catch (const std::exception&) {
        // Its conversion says why it cannot be read.
        return true;
    }
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // A folder that already ends in a separator (or a drive's colon) takes the
    // name as it is; Windows also takes the slash that users type there.
    constexpr bool kWindows = kHostPathStyle == PathStyle::Windows;
    const bool endsInSeparator =
        ExtractFilePath(folder) == folder || (kWindows && folder.back() == '/');
    return folder + (endsInSeparator ? "" : kWindows ? "\\" : "/") + name;
}

std::vector<ModelEntry> ModelsInFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(HostPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        const std::string name = Utf8Path(it->path().filename());
        if (MatchesNamePattern(name, "*.mod") || MatchesNamePattern(name, "*.obj") ||
            (MatchesNamePattern(name, "*.txt") && IsTextModelFile(PathInFolder(folder, name))))
            names.push_back(name);
    }
    if (error) return {{folder, "Cannot read the folder. " + ErrorText(error)}};
    if (names.empty()) return {{folder, std::string(kNoModels)}};

    std::sort(names.begin(), names.end());
    std::vector<ModelEntry> models;
    for (const std::string& name : names) models.push_back({PathInFolder(folder, name), {}});
    return models;
}

std::vector<ModelEntry> ExpandWildcards(const std::string& pattern) {
    if (!HasWildcard(std::string_view(pattern).substr(LiteralPrefixLength(pattern))))
        return {{pattern, {}}};
    std::vector<std::string> paths;
    AppendExpansions(pattern, LiteralPrefixLength(pattern), paths);
    if (paths.empty()) return {{pattern, std::string(kNoMatch)}};
    std::vector<ModelEntry> entries;
    for (std::string& path : paths) entries.push_back({std::move(path), {}});
    return entries;
}

std::vector<ModelEntry> ExpandModelArguments(const std::vector<std::string>& arguments) {
    std::vector<ModelEntry> models;
    for (const std::string& argument : arguments) {
        std::vector<ModelEntry> named{{argument, {}}};
        if constexpr (kHostPathStyle == PathStyle::Windows) named = ExpandWildcards(argument);
        for (ModelEntry& entry : named) {
            std::error_code error;
            if (entry.failure.empty() &&
                fs::is_directory(fs::status(HostPath(entry.path), error))) {
                const std::vector<ModelEntry> inFolder = ModelsInFolder(entry.path);
                models.insert(models.end(), inFolder.begin(), inFolder.end());
            } else {
                models.push_back(std::move(entry));
            }
        }
    }
    return models;
}
