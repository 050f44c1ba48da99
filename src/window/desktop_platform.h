#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_key.h"

// One description and pattern pair of a file dialog's type list.
struct FileFilter {
    std::string description;
    std::string pattern;
    bool operator==(const FileFilter&) const = default;
};

struct DialogOptions {
    bool hideReadOnly = false;
    bool pathMustExist = false;
    bool fileMustExist = false;
    bool overwritePrompt = false;
    bool enableSizing = false;
    bool operator==(const DialogOptions&) const = default;
};

enum class FileDialogKind { Open, Save };

// Everything a file dialog is shown with. Paths are UTF-8 in the host's form.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;  // 1 is the first pair
    std::string defaultExt;
    DialogOptions options;
    std::string startingFolder;  // "" lets the system choose
    std::string fileName;        // proposed name; a folder in it wins over startingFolder
};

// What the user chose: the path in the host's form, UTF-8, and the type-list
// pair selected (1 is the first).
struct FileDialogChoice {
    std::string path;
    int filterIndex = 1;
};

enum class MessageIcon { Information, Warning };

// The desktop services the window uses: one implementation for each toolkit
// the window is built with; tests replace it to play the user. Text is UTF-8.
class DesktopPlatform {
public:
    virtual ~DesktopPlatform() = default;

    // A file dialog, modal over the whole program and owned by the main
    // window; nullopt when cancelled. The name may come back as typed: the
    // caller adds defaultExt, and asks before replacing a file that only the
    // added extension names.
    virtual std::optional<FileDialogChoice> ChooseFile(const FileDialogRequest& request) = 0;

    // A box with an OK button and no owner: the program's other windows stay
    // usable while it is open. Returns once OK is pressed. Each "\r" of text
    // starts a new line.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) = 0;

    // The error box: OK button, stop icon, modal over the whole program.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;

    // A warning with Yes and No, No preselected, modal over the whole program;
    // true when the user chose Yes. Each "\r" of text starts a new line.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;

    // The decimal symbol of the user's regional settings as they are now.
    virtual std::string RegionalDecimalSymbol() = 0;

    // The user's settings of the program, for one handler call.
    virtual std::unique_ptr<SettingsKey> OpenSettings() = 0;

    // True when path names an existing file or folder.
    virtual bool FileExists(const std::string& path) = 0;

    // True when path names an existing folder.
    virtual bool IsFolder(const std::string& path) = 0;

    // The running program's file, in the host's form.
    virtual std::string ProgramPath() = 0;

    // text in lower case, by the system's rules for the user's language.
    virtual std::string LowerCase(std::string_view text) = 0;

    // Ends the program once control is back in its main event loop, that is,
    // after the command now running has completely ended.
    virtual void Terminate() = 0;
};
