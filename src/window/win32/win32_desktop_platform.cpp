#include "win32_desktop_platform.h"

#include <algorithm>
#include <vector>

#include "file_names.h"
#include "file_system.h"
#include "registry_key.h"
#include "wide_text.h"

namespace {

// The longest path Windows takes (32,767 characters) and its closing zero: a
// name typed or picked in the dialog never runs past the buffer.
constexpr std::size_t kFileNameBuffer = 32768;

// True when the dialogs can start in folder: an existing folder whose path
// the dialogs take, which is one of fewer than MAX_PATH characters. Anything
// else lets the system choose, so that no remembered folder, whatever it
// holds, keeps the dialogs from opening.
bool DialogTakesFolder(const std::wstring& folder) {
    if (folder.empty() || folder.size() >= MAX_PATH) return false;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int Box(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return ::MessageBoxW(owner, BoxText(text).c_str(), WideText(caption).c_str(), type);
}

}  // namespace

std::wstring DialogFilter(const std::vector<FileFilter>& filters) {
    std::wstring filter;
    for (const FileFilter& pair : filters) {
        filter += WideText(pair.description) + L'\0';
        filter += WideText(pair.pattern) + L'\0';
    }
    return filter + L'\0';
}

std::wstring BoxText(const std::string& text) {
    std::wstring wide = WideText(text), lines;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        lines += wide[i];
        if (wide[i] == L'\r' && (i + 1 == wide.size() || wide[i + 1] != L'\n')) lines += L'\n';
    }
    return lines;
}

std::optional<FileDialogChoice> Win32DesktopPlatform::ChooseFile(const FileDialogRequest& request) {
    const std::wstring filter = DialogFilter(request.filters);
    const std::wstring title = WideText(request.title);
    const std::wstring startingFolder = WideText(request.startingFolder);
    const std::wstring defaultExt = WideText(request.defaultExt);
    std::vector<wchar_t> fileName(kFileNameBuffer, L'\0');
    // A proposed name whose folder the dialogs cannot take comes without it.
    std::wstring proposed = WideText(request.fileName);
    if (proposed.size() >= MAX_PATH) proposed = WideText(ExtractFileName(request.fileName));
    std::copy_n(proposed.begin(), std::min<std::size_t>(proposed.size(), MAX_PATH - 1),
                fileName.begin());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    dialog.lpstrFile = fileName.data();
    dialog.nMaxFile = static_cast<DWORD>(fileName.size());
    dialog.lpstrInitialDir = DialogTakesFolder(startingFolder) ? startingFolder.c_str() : nullptr;
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    dialog.Flags = OFN_EXPLORER;
    const DialogOptions& options = request.options;
    if (options.hideReadOnly) dialog.Flags |= OFN_HIDEREADONLY;
    if (options.pathMustExist) dialog.Flags |= OFN_PATHMUSTEXIST;
    if (options.fileMustExist) dialog.Flags |= OFN_FILEMUSTEXIST;
    if (options.overwritePrompt) dialog.Flags |= OFN_OVERWRITEPROMPT;
    if (options.enableSizing) dialog.Flags |= OFN_ENABLESIZING;

    const bool chosen = request.kind == FileDialogKind::Save ? ::GetSaveFileNameW(&dialog)
                                                             : ::GetOpenFileNameW(&dialog);
    // A failure of the dialog itself (a name too long for it) is a cancel too.
    if (!chosen) return std::nullopt;
    return FileDialogChoice{Utf8FromUtf16(fileName.data()), static_cast<int>(dialog.nFilterIndex)};
}

void Win32DesktopPlatform::ShowMessage(const std::string& text, const std::string& caption,
                                       MessageIcon icon) {
    Box(nullptr, text, caption,
        MB_OK | (icon == MessageIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void Win32DesktopPlatform::ShowError(const std::string& text, const std::string& caption) {
    Box(owner_, text, caption, MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

bool Win32DesktopPlatform::AskYesNo(const std::string& text, const std::string& caption) {
    return Box(owner_, text, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

std::string Win32DesktopPlatform::RegionalDecimalSymbol() {
    wchar_t symbol[LOCALE_NAME_MAX_LENGTH]{};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol,
                          LOCALE_NAME_MAX_LENGTH) == 0)
        return ".";
    return Utf8FromUtf16(symbol);
}

std::unique_ptr<SettingsKey> Win32DesktopPlatform::OpenSettings() {
    return std::make_unique<RegistryKey>();
}

bool Win32DesktopPlatform::FileExists(const std::string& path) {
    return ::GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32DesktopPlatform::IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(WideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string Win32DesktopPlatform::ProgramPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) return Utf8FromUtf16(std::wstring_view(path.data(), length));
        path.resize(path.size() * 2);
    }
}

std::string Win32DesktopPlatform::LowerCase(std::string_view text) {
    std::wstring wide = WideText(text);
    if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Utf8FromUtf16(wide);
}
