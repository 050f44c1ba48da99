#include "win32_desktop_platform.h"

#include <algorithm>
#include <vector>

#include "file_dialogs.h"
#include "file_names.h"
#include "file_system.h"
#include "registry_key.h"
#include "wide_text.h"

namespace {

// The longest path Windows takes (32,767 characters) and its closing zero: a
// name typed or picked in the dialog never runs past the buffer.
constexpr std::size_t kFileNameBuffer = 32768;

// Past this length a path leaves no room for a file name of 8.3 characters in
// the MAX_PATH characters that the dialogs take.
constexpr std::size_t kDialogFolderLimit = MAX_PATH - 12;

// True when the dialogs can start in folder: an existing folder of fewer than
// kDialogFolderLimit characters. Anything else lets the system choose, so
// that no remembered folder, whatever it holds, keeps the dialogs from opening.
bool DialogTakesFolder(const std::wstring& folder) {
    if (folder.empty() || folder.size() >= kDialogFolderLimit) return false;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int Box(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return ::MessageBoxW(owner, BoxText(text).c_str(), WideText(caption).c_str(), type);
}

// The text of a control, whatever its length.
std::wstring ControlText(HWND control) {
    std::vector<wchar_t> text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    const int length = ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    return std::wstring(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

// path in the form that the system's calls take past MAX_PATH characters
// whatever the system's long paths setting: a long one with the "\\?\"
// prefix, a shorter one as it is.
std::wstring LongFormPath(const std::wstring& path) {
    std::vector<wchar_t> full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr) + 1, L'\0');
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    const std::wstring absolute(full.data(), length);
    if (length == 0 || absolute.size() < kDialogFolderLimit || absolute.starts_with(L"\\\\?\\"))
        return path;
    if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

// A file dialog's guard against names too long for the dialog itself, which
// copies the name it is to open into buffers of MAX_PATH characters (Wine's
// dialog overruns them). Such a name, typed or pasted, is taken here when
// the dialog's button is pressed: checked as the dialog would, then handed
// back as the choice while the dialog is closed.
struct LongNameGuard {
    const FileDialogRequest* request = nullptr;
    HWND dialog = nullptr;
    std::wstring chosen;  // the long name taken, "" for none
    int filterIndex = 1;
};

thread_local LongNameGuard* activeGuard = nullptr;

// The file-name box and the type list of the explorer-style dialogs.
constexpr int kFileNameBox = 0x047c, kOldFileNameBox = 0x0480, kTypeList = 0x0470;

enum class LongName { None, Taken, Refused };

// Takes the name in the dialog's file-name box when it is too long for the
// dialog; a long name that the dialog would refuse is refused here with the
// dialog's words.
LongName TakeLongName(LongNameGuard& guard, HWND dialog) {
    HWND box = ::GetDlgItem(dialog, kFileNameBox);
    if (box == nullptr) box = ::GetDlgItem(dialog, kOldFileNameBox);
    if (box == nullptr) return LongName::None;
    std::wstring path = ControlText(box);
    const bool absolute = path.starts_with(L"\\\\") || (path.size() > 2 && path[1] == L':');
    if (!path.empty() && !absolute) {
        std::vector<wchar_t> folder(32768, L'\0');
        ::SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(),
                       reinterpret_cast<LPARAM>(folder.data()));
        path = std::wstring(folder.data()) + L"\\" + path;
    }
    if (path.size() < MAX_PATH - 1) return LongName::None;

    const FileDialogRequest& request = *guard.request;
    const DWORD attributes = ::GetFileAttributesW(LongFormPath(path).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    const std::string utf8 = Utf8FromUtf16(path);
    if (request.options.fileMustExist && (!exists || (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        Box(dialog, utf8 + "\rFile not found.\rCheck the file name and try again.", request.title,
            MB_OK | MB_ICONWARNING);
        return LongName::Refused;
    }
    if (request.options.overwritePrompt && exists &&
        Box(dialog, ReplaceQuestion(utf8), request.title, MB_YESNO | MB_ICONWARNING) != IDYES)
        return LongName::Refused;
    guard.chosen = path;
    guard.filterIndex =
        static_cast<int>(::SendDlgItemMessageW(dialog, kTypeList, CB_GETCURSEL, 0, 0)) + 1;
    return LongName::Taken;
}

LRESULT CALLBACK GuardedDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR data) {
    auto& guard = *reinterpret_cast<LongNameGuard*>(data);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && guard.chosen.empty()) {
        const LongName name = TakeLongName(guard, dialog);
        if (name == LongName::Taken) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        if (name != LongName::None) return 0;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(dialog, GuardedDialog, id);
    return ::DefSubclassProc(dialog, message, wParam, lParam);
}

// Puts the guard on the first top-level dialog the thread creates: the file
// dialog, whatever its style.
LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && activeGuard != nullptr && activeGuard->dialog == nullptr) {
        const auto window = reinterpret_cast<HWND>(wParam);
        const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        wchar_t name[16]{};
        ::GetClassNameW(window, name, 16);
        if ((create->lpcs->style & WS_CHILD) == 0 && std::wstring_view(name) == L"#32770") {
            activeGuard->dialog = window;
            ::SetWindowSubclass(window, GuardedDialog, 1, reinterpret_cast<DWORD_PTR>(activeGuard));
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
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
    const std::wstring proposedFolder = WideText(ExtractFilePath(request.fileName));
    if (!proposedFolder.empty() && !DialogTakesFolder(proposedFolder))
        proposed = WideText(ExtractFileName(request.fileName));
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

    LongNameGuard guard;
    guard.request = &request;
    activeGuard = &guard;
    const HHOOK watch = ::SetWindowsHookExW(WH_CBT, WatchDialogs, nullptr, ::GetCurrentThreadId());
    const bool chosen = request.kind == FileDialogKind::Save ? ::GetSaveFileNameW(&dialog)
                                                             : ::GetOpenFileNameW(&dialog);
    if (watch != nullptr) ::UnhookWindowsHookEx(watch);
    activeGuard = nullptr;
    if (!guard.chosen.empty())
        return FileDialogChoice{Utf8FromUtf16(guard.chosen), guard.filterIndex};
    // A failure of the dialog itself is a cancel too.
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
    return ::GetFileAttributesW(LongFormPath(WideText(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32DesktopPlatform::IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(LongFormPath(WideText(path)).c_str());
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
