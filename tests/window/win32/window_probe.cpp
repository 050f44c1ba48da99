// Looks at and drives the windows of another program under test, from the
// same desktop: window_probe COMMAND TITLE [ARGUMENT...]. TITLE names a
// visible top-level window; the first one found is used.
//   wait TITLE SECONDS        succeeds once the window is there
//   gone TITLE SECONDS        succeeds once no such window is there
//   tree TITLE                client size, then one line per child control:
//                             id class left top width height "text"
//   text TITLE                the texts of the window's static controls, one per line
//   set TITLE ID TEXT         sets the text of the child control ID (any depth)
//   press TITLE ID            clicks the child button ID (any depth)
//   close TITLE               asks the window to close
// Texts are UTF-8. Exits 1 when the window or control is not there.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_system.h"
#include "wide_text.h"
#include "windows_api.h"

namespace {

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t title[512]{};
    ::GetWindowTextW(window, title, 512);
    if (::IsWindowVisible(window) && search->title == title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(const std::wstring& title) {
    Search search{title};
    ::EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> Children(HWND window) {
    std::vector<HWND> children;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM data) {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

std::string Text(HWND window) {
    wchar_t text[1024]{};
    // WM_GETTEXT reaches into another process where GetWindowText does not.
    const auto length = ::SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return Utf8FromUtf16(std::wstring_view(text, static_cast<std::size_t>(length)));
}

std::string ClassOf(HWND window) {
    wchar_t name[256]{};
    const int length = ::GetClassNameW(window, name, 256);
    return Utf8FromUtf16(std::wstring_view(name, static_cast<std::size_t>(length)));
}

// The child control id of class wanted, or else the first of that id: the
// file dialogs give a box and the list around it the same id.
HWND Control(HWND window, int id, const char* wanted) {
    HWND first = nullptr;
    for (HWND child : Children(window)) {
        if (::GetDlgCtrlID(child) != id) continue;
        if (ClassOf(child) == wanted) return child;
        if (first == nullptr) first = child;
    }
    return first;
}

bool WaitFor(const std::wstring& title, double seconds, bool present) {
    for (int tries = 0; tries < seconds * 10; ++tries) {
        if ((FindTopLevel(title) != nullptr) == present) return true;
        ::Sleep(100);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring command = argv[1], title = argv[2];
    if (command == L"wait" || command == L"gone")
        return WaitFor(title, argc > 3 ? std::wcstod(argv[3], nullptr) : 30, command == L"wait")
                   ? 0
                   : 1;

    const HWND window = FindTopLevel(title);
    if (window == nullptr) return 1;
    if (command == L"tree") {
        RECT client{};
        ::GetClientRect(window, &client);
        std::printf("client %ld %ld\n", client.right, client.bottom);
        for (HWND child : Children(window)) {
            RECT rect{};
            ::GetWindowRect(child, &rect);
            ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
            std::printf("%d %s %ld %ld %ld %ld \"%s\"\n", ::GetDlgCtrlID(child),
                        ClassOf(child).c_str(), rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, Text(child).c_str());
        }
        return 0;
    }
    if (command == L"text") {
        for (HWND child : Children(window))
            if (ClassOf(child) == "Static") std::printf("%s\n", Text(child).c_str());
        return 0;
    }
    if (command == L"close") return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (argc < 4) return 2;
    const HWND control =
        Control(window, std::wcstol(argv[3], nullptr, 0), command == L"set" ? "Edit" : "Button");
    if (control == nullptr) return 1;
    if (command == L"set" && argc > 4)
        return ::SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4])) ? 0 : 1;
    if (command == L"press") return ::PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
    return 2;
}
