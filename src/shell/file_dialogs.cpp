/*
 * Runs a file dialog through the platform and tidies the paths on both sides: the starting folder
 * loses its closing separator, and the chosen name gains the default extension if it has none.
 */
#include "file_dialogs.h"

#include <QDir>
#include <QString>

bool FileDialog::Execute() {
    const FileDialogRequest request{kind_,      title,   filters, filterIndex, defaultExt,
                                    options, DialogStartingFolder(initialDir), fileName};
    const std::optional<FileDialogChoice> choice = platform_.ChooseFile(request, owner_);
    // Cancelling leaves fileName and filterIndex untouched.
    if (!choice) return false;
    // The toolkit answers with "/" everywhere; the file-name rules want the host's separators.
    const std::string nativePath = QDir::toNativeSeparators(QString::fromStdString(choice->path)).toStdString();
    fileName = WithDefaultExt(nativePath, defaultExt);
    filterIndex = choice->filterIndex;
    return true;
}

std::string DialogStartingFolder(std::string_view folder, PathStyle style) {
    if (folder.empty()) return {};
    const bool endsInSeparator =
        style == PathStyle::Windows ? folder.back() == '\\' : folder.back() == '/';
    // A root keeps its separator, since "C:" alone means the current folder on that drive;
    // "C:\models\" becomes "C:\models".
    const bool isRoot = style == PathStyle::Windows ? folder.size() == 3 && folder[1] == ':' : folder.size() == 1;
    if (!endsInSeparator || isRoot) return std::string(folder);
    return std::string(folder.substr(0, folder.size() - 1));
}

std::string WithDefaultExt(std::string_view path, std::string_view defaultExt, PathStyle style) {
    // Only the name's own dots count: "C:\a.b\ant" with "obj" becomes "C:\a.b\ant.obj".
    if (defaultExt.empty() || ExtractFileName(path, style).find('.') != std::string::npos)
        return std::string(path);
    return std::string(path) + "." + std::string(defaultExt);
}
