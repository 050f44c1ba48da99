/*
 * Shows a file dialog until the user cancels or settles on a path, and keeps the result for the
 * next use. Execute fills one request from the public fields, hands it to the platform and adds
 * the default extension to the answer. The fields are written only once a path is final, so a
 * cancel leaves them untouched.
 */
#include "file_dialogs.h"

bool FileDialog::Execute() {
    FileDialogRequest request{
        kind_,   title, filters, filterIndex, defaultExt, options, DialogStartingFolder(initialDir),
        fileName};
    for (;;) {
        const std::optional<FileDialogChoice> choice = platform_.ChooseFile(request);
        if (!choice) return false;
        const std::string& typedPath = choice->path;
        const std::string path = WithDefaultExt(typedPath, defaultExt);
        // The dialog checked the name as typed; a name that the extension turns
        // into an existing file is asked about here, with the dialog's question.
        // No goes back to the dialog, as it does there.
        if (options.overwritePrompt && path != typedPath && platform_.FileExists(path) &&
            !platform_.AskYesNo(ReplaceQuestion(path), title)) {
            // Only the request changes, so the dialog reopens with the name as typed, without the
            // added extension.
            request.fileName = typedPath;
            request.filterIndex = choice->filterIndex;
            continue;
        }
        fileName = path;
        filterIndex = choice->filterIndex;
        return true;
    }
}

std::string ReplaceQuestion(std::string_view path, PathStyle style) {
    return ExtractFileName(path, style) + " already exists.\rDo you want to replace it?";
}

std::string DialogStartingFolder(std::string_view folder, PathStyle style) {
    if (folder.empty()) return {};
    const bool endsInSeparator =
        style == PathStyle::Windows ? folder.back() == '\\' : folder.back() == '/';
    const bool isRoot =
        style == PathStyle::Windows ? folder.size() == 3 && folder[1] == ':' : folder.size() == 1;
    // In Windows style "C:\Data\" becomes "C:\Data", but "C:\" is kept: "C:" alone would mean the
    // drive's current folder.
    if (!endsInSeparator || isRoot) return std::string(folder);
    return std::string(folder.substr(0, folder.size() - 1));
}

std::string WithDefaultExt(std::string_view path, std::string_view defaultExt, PathStyle style) {
    // Any dot in the file name counts as an extension, so "part1.2" gets nothing added.
    if (defaultExt.empty() || ExtractFileName(path, style).find('.') != std::string::npos)
        return std::string(path);
    return std::string(path) + "." + std::string(defaultExt);
}
