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
//   focus TITLE               the id of the window's control that has the
//                             focus, 0 for the window itself, -1 for none
//   keys TITLE KEY...         activates the window and types the keys (tab,
//                             enter, escape) as the keyboard does
//   elsewhere TITLE           activates a window of the probe's own for a
//                             moment, then the window again
//   drop TITLE PATH...        drops the files or folders on the window as the
//                             shell does
//   ink TITLE                 for each static control: id, width, the first
//                             and last columns that hold text pixels (-1 -1
//                             for none) and the number of lines they make, as
//                             the screen shows them outside the other controls
// Texts are UTF-8. Exits 1 when the window or control is not there.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_system.h"
#include "wide_text.h"
#include "windows_api.h"

#include <shlobj.h>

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

// Handles the probe's own messages for a while.
void Pump(DWORD milliseconds) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < milliseconds) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
        ::Sleep(10);
    }
}

int Focus(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) ||
        info.hwndFocus == nullptr)
        return -1;
    return info.hwndFocus == window ? 0 : ::GetDlgCtrlID(info.hwndFocus);
}

int Keys(HWND window, int count, wchar_t** names) {
    ::SetForegroundWindow(window);
    Pump(300);
    for (int i = 0; i < count; ++i) {
        const std::wstring name = names[i];
        const WORD key = name == L"tab" ? VK_TAB : name == L"enter" ? VK_RETURN : VK_ESCAPE;
        INPUT input[2]{};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(2, input, sizeof(INPUT));
        Pump(200);
    }
    return 0;
}

int Elsewhere(HWND window) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"window_probe";
    ::RegisterClassW(&windowClass);
    const HWND other =
        ::CreateWindowExW(0, L"window_probe", L"window_probe", WS_OVERLAPPEDWINDOW, 500, 400, 200,
                          100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ::ShowWindow(other, SW_SHOW);
    ::SetForegroundWindow(other);
    Pump(500);
    const bool wasElsewhere = ::GetForegroundWindow() == other;
    ::SetForegroundWindow(window);
    Pump(500);
    ::DestroyWindow(other);
    return wasElsewhere ? 0 : 1;
}

// The drop as the shell hands it: a DROPFILES block with the paths, each
// ending in a zero, and one more zero, in memory of the receiving program,
// which frees it.
int Drop(HWND window, int count, wchar_t** paths) {
    std::wstring list;
    for (int i = 0; i < count; ++i) list += std::wstring(paths[i]) + L'\0';
    list += L'\0';
    DROPFILES head{};
    head.pFiles = sizeof head;
    head.fWide = TRUE;
    std::vector<char> block(sizeof head + list.size() * sizeof(wchar_t));
    std::memcpy(block.data(), &head, sizeof head);
    std::memcpy(block.data() + sizeof head, list.data(), list.size() * sizeof(wchar_t));
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    const HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) return 1;
    void* remote =
        ::VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool written = remote != nullptr &&
                         ::WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    ::CloseHandle(process);
    return written && ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) ? 0
                                                                                                : 1;
}

int Ink(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(300);
    const HDC screen = ::GetDC(nullptr);
    for (HWND child : Children(window)) {
        if (ClassOf(child) != "Static") continue;
        RECT rect{};
        ::GetWindowRect(child, &rect);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        // A copy of the screen's pixels, read a pixel at a time.
        const HDC copy = ::CreateCompatibleDC(screen);
        const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
        const HGDIOBJ previous = ::SelectObject(copy, bitmap);
        ::BitBlt(copy, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        // The pixels of other controls that reach into the label do not count.
        const auto covered = [&](int x, int y) {
            const POINT point{rect.left + x, rect.top + y};
            for (HWND other : Children(window)) {
                RECT otherRect{};
                ::GetWindowRect(other, &otherRect);
                if (other != child && ::PtInRect(&otherRect, point)) return true;
            }
            return false;
        };
        int first = -1, last = -1;
        std::vector<bool> inkedRows(static_cast<std::size_t>(height), false);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                // The labels are drawn on black.
                if (::GetPixel(copy, x, y) != RGB(0, 0, 0) && !covered(x, y)) {
                    if (first < 0) first = x;
                    last = x;
                    inkedRows[static_cast<std::size_t>(y)] = true;
                }
        // Lines of text: runs of rows with ink.
        int lines = 0;
        for (std::size_t y = 0; y < inkedRows.size(); ++y)
            if (inkedRows[y] && (y == 0 || !inkedRows[y - 1])) ++lines;
        ::SelectObject(copy, previous);
        ::DeleteObject(bitmap);
        ::DeleteDC(copy);
        std::printf("%d %d %d %d %d\n", ::GetDlgCtrlID(child), width, first, last, lines);
    }
    ::ReleaseDC(nullptr, screen);
    return 0;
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
    if (command == L"focus") {
        std::printf("%d\n", Focus(window));
        return 0;
    }
    if (command == L"keys") return Keys(window, argc - 3, argv + 3);
    if (command == L"elsewhere") return Elsewhere(window);
    if (command == L"drop") return Drop(window, argc - 3, argv + 3);
    if (command == L"ink") return Ink(window);
    if (argc < 4) return 2;
    const HWND control =
        Control(window, std::wcstol(argv[3], nullptr, 0), command == L"set" ? "Edit" : "Button");
    if (control == nullptr) return 1;
    if (command == L"set" && argc > 4)
        return ::SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4])) ? 0 : 1;
    if (command == L"press") return ::PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
    return 2;
}
