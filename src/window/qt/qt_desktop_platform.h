#pragma once

#include <QString>

class QWidget;

#include "desktop_platform.h"

// The desktop services through Qt: its file dialogs (the platform's own where
// it has them), message boxes, the system locale and the application object.
class QtDesktopPlatform : public DesktopPlatform {
public:
    // The window that owns the file dialogs and questions; none until set.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    std::optional<FileDialogChoice> ChooseFile(const FileDialogRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    std::string RegionalDecimalSymbol() override;
    std::unique_ptr<SettingsKey> OpenSettings() override;
    bool FileExists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    std::string ProgramPath() override;
    std::string LowerCase(std::string_view text) override;
    // Needs the application object to be a ShellApplication.
    void Terminate() override;

private:
    QWidget* owner_ = nullptr;
};

// A type-list pair as a Qt name filter, "Description (patterns)". "*.*"
// means every file, also on hosts where names need not have a dot.
QString QtNameFilter(const FileFilter& filter);

// Box text with each "\r" turned into a line break.
QString BoxText(const std::string& text);
