#pragma once

#include <string>

#include "desktop_platform.h"
#include "windows_api.h"

// The desktop services through the Windows API: the common file dialogs,
// MessageBoxW, the registry, the user's locale. Paths are UTF-16 for the
// system and UTF-8 for the window's logic.
class Win32DesktopPlatform : public DesktopPlatform {
public:
    // The window that owns the file dialogs, the error box and questions.
    void SetOwner(HWND owner) { owner_ = owner; }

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
    void Terminate() override { terminated_ = true; }

    // True once the program is to end when control is back in the main loop.
    bool Terminated() const { return terminated_; }

private:
    HWND owner_ = nullptr;
    bool terminated_ = false;
};

// A type list as the file dialogs take it: each description and pattern
// followed by a zero character, and one more zero at the end.
std::wstring DialogFilter(const std::vector<FileFilter>& filters);

// Box text with each "\r" that no "\n" follows made a line break "\r\n".
std::wstring BoxText(const std::string& text);
