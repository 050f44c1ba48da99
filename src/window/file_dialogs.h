#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop_platform.h"
#include "file_names.h"

// A file dialog as the window keeps it between uses: what it is shown with
// and what the user chose last. FileName stays as it is after a cancel.
class FileDialog {
public:
    std::string title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;
    std::string defaultExt;  // without its ".", added to a chosen name that has none
    DialogOptions options;
    std::string initialDir;
    std::string fileName;  // after a successful Execute: the full path, in the host's form

    // Shows the dialog; true when the user chose a file. With overwritePrompt,
    // replacing an existing file is confirmed also where defaultExt names it.
    bool Execute();

protected:
    FileDialog(FileDialogKind kind, DesktopPlatform& platform) : kind_(kind), platform_(platform) {}

private:
    FileDialogKind kind_;
    DesktopPlatform& platform_;
};

class OpenDialog : public FileDialog {
public:
    explicit OpenDialog(DesktopPlatform& platform) : FileDialog(FileDialogKind::Open, platform) {}
};

class SaveDialog : public FileDialog {
public:
    explicit SaveDialog(DesktopPlatform& platform) : FileDialog(FileDialogKind::Save, platform) {}
};

// The folder a dialog starts in: without its closing separator, except for a
// root ("/", "C:\"); "" stays "".
std::string DialogStartingFolder(std::string_view folder, PathStyle style = kHostPathStyle);

// path with "." and defaultExt appended when its file name has no extension.
std::string WithDefaultExt(std::string_view path, std::string_view defaultExt,
                           PathStyle style = kHostPathStyle);

// The question asked before an existing file is replaced.
std::string ReplaceQuestion(std::string_view path, PathStyle style = kHostPathStyle);
