#pragma once

#include <QString>

#include "desktop_platform.h"

// The desktop services through Qt: its file dialogs (the platform's own where
// it has them), message boxes, the system locale and the application object.
class QtDesktopPlatform : public DesktopPlatform {
public:
    std::optional<FileDialogChoice> ChooseFile(const FileDialogRequest& request,
                                               QWidget* owner) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption, QWidget* owner) override;
    QLocale SystemLocale() override;
    // Needs the application object to be a ShellApplication.
    void Terminate() override;
};

// A type-list pair as a Qt name filter, "Description (patterns)". "*.*"
// means every file, also on hosts where names need not have a dot.
QString QtNameFilter(const FileFilter& filter);

// Box text with each "\r" turned into a line break.
QString BoxText(const std::string& text);
