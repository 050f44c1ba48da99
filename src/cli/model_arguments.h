#pragma once

#include <string>
#include <string_view>
#include <vector>

// A model to convert, or an argument that named none: then path is the
// argument as given and failure the reason, printed as that model's failure.
struct ModelEntry {
    std::string path;
    std::string failure;
};

// The models that the MODEL arguments name, in argument order (host path
// rules, UTF-8). A folder stands for its models (ModelsInFolder). On Windows,
// "*" and "?" in an argument are expanded first (ExpandWildcards), as the
// shells of POSIX systems do before the program starts.
std::vector<ModelEntry> ExpandModelArguments(const std::vector<std::string>& arguments);

// The models directly in folder, in name order (by UTF-8 bytes): files named
// "*.mod" and "*.obj" and text models named "*.txt" (IsTextModelFile), extensions in any
// letter case. Subfolders and other files are left out. Each path is folder
// joined with the name. A folder that cannot be read, or holds no model, is
// one entry with its failure.
std::vector<ModelEntry> ModelsInFolder(const std::string& folder);

// The paths that pattern names, in name order, "*" standing for any run of
// characters and "?" for one, in any part of the path; Windows path rules and
// letter case ignored as Windows does. A pattern without them is returned as it
// is; one that matches nothing is one entry with its failure.
std::vector<ModelEntry> ExpandWildcards(const std::string& pattern);

// True when name matches pattern ("*": any characters, "?": one character, a
// UTF-8 sequence counting as one, any other byte alone); ASCII letters
// compare without case.
bool MatchesNamePattern(std::string_view name, std::string_view pattern);

// True when the file is a text model (IsTextModel), and when it cannot be
// opened or read: it is then a model that fails, never one left out unseen.
bool IsTextModelFile(const std::string& path);

// name inside folder, by host path rules; an empty folder is the current one.
std::string PathInFolder(const std::string& folder, const std::string& name);
