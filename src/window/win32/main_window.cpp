#include "main_window.h"

#include <algorithm>
#include <vector>

#include "error_box.h"
#include "file_system.h"
#include "wide_text.h"
#include "window_design.h"

namespace {

const wchar_t* const kWindowClass = L"velmora.TForm1";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kIconResource = 1;
constexpr int kConvertId = 101;
constexpr int kInfoId = 102;
constexpr int kLowerRangeId = 103;
constexpr int kUpperRangeId = 104;
constexpr UINT kDesignDpi = 96;

const COLORREF kGray = RGB(128, 128, 128);
const COLORREF kWhite = RGB(255, 255, 255);

int Scaled(int value, UINT dpi) { return ::MulDiv(value, static_cast<int>(dpi), kDesignDpi); }

// The outer size of a window whose client area is the designed one at dpi.
RECT WindowRect(UINT dpi) {
    RECT rect{0, 0, Scaled(kClientWidth, dpi), Scaled(kClientHeight, dpi)};
    ::AdjustWindowRectExForDpi(&rect, kWindowStyle, FALSE, 0, dpi);
    return rect;
}

HWND MakeControl(HWND parent, HINSTANCE instance, const wchar_t* windowClass, const char* text,
                 DWORD style, DWORD exStyle = 0, int id = 0) {
    return ::CreateWindowExW(exStyle, windowClass, WideText(text).c_str(),
                             WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

void Place(HWND control, const DesignRect& rect, UINT dpi) {
    ::SetWindowPos(control, nullptr, Scaled(rect.left, dpi), Scaled(rect.top, dpi),
                   Scaled(rect.width, dpi), Scaled(rect.height, dpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT MakeFont(int pixels) {
    return ::CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, WideText(kFontFamily).c_str());
}

// True when text, drawn as a label of design at dpi draws it with alignment
// (DT_LEFT or DT_RIGHT), stays on one line and keeps a margin of a pixel at
// 96 dots per inch from the label's ends. The ink counts as well as the
// measured extent, which decides where a label breaks its line: a substitute
// font may draw its hinted glyphs a few pixels wider or narrower than it
// measures them (Wine's Liberation Sans does at 10 and 9 pixels).
bool TextFits(HDC screen, HFONT font, const ControlDesign& design, UINT alignment, UINT dpi) {
    const std::wstring text = WideText(design.text);
    const int width = Scaled(design.rect.width, dpi), margin = Scaled(1, dpi);
    // Room on either side for ink outside the label, and below it for a tall font.
    const int side = width + Scaled(kFontPixels, dpi), height = 2 * Scaled(design.rect.height, dpi);
    const int canvasWidth = width + 2 * side;
    const HGDIOBJ screenFont = ::SelectObject(screen, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(screen, screenFont);
    if (extent.cx > width - margin) return false;
    const HDC canvas = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), canvasWidth, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(canvas, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ oldBitmap = ::SelectObject(canvas, bitmap);
    const HGDIOBJ oldFont = ::SelectObject(canvas, font);
    RECT all{0, 0, canvasWidth, height};
    ::FillRect(canvas, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetTextColor(canvas, kWhite);
    ::SetBkMode(canvas, TRANSPARENT);
    RECT label{side, 0, side + width, height};
    ::DrawTextW(canvas, text.c_str(), static_cast<int>(text.size()), &label,
                alignment | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    int first = canvasWidth, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < canvasWidth; ++x)
            if ((pixels[y * canvasWidth + x] & 0xFFFFFF) != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ::SelectObject(canvas, oldFont);
    ::SelectObject(canvas, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(canvas);
    return last < 0 || (first >= side && last <= side + width - 1 - margin);
}

// The font size for a label: the designed one, or a pixel smaller at a time
// (down to 7 pixels at 96 dots per inch) until the label's text, in the
// designed font or the system's substitute for it, fits the label (TextFits).
int FittingPixels(const ControlDesign& design, UINT alignment, UINT dpi) {
    const HDC screen = ::GetDC(nullptr);
    int pixels = Scaled(kFontPixels, dpi);
    for (; pixels > Scaled(kSmallestFontPixels, dpi); --pixels) {
        const HFONT font = MakeFont(pixels);
        const bool fits = TextFits(screen, font, design, alignment, dpi);
        ::DeleteObject(font);
        if (fits) break;
    }
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

TForm1::TForm1(Win32DesktopPlatform& platform, HINSTANCE instance)
    : WindowLogic(platform), desktop_(platform) {
    background_ = ::CreateSolidBrush(RGB(0, 0, 0));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hIconSm = static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background_;
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);

    // Sized for the primary monitor; a window that opens on another gets its
    // DPI at once in WM_DPICHANGED.
    const RECT outer = WindowRect(::GetDpiForSystem());
    ::CreateWindowExW(0, kWindowClass, WideText(kWindowCaption).c_str(), kWindowStyle, kWindowLeft,
                      kWindowTop, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                      nullptr, instance, this);
    CreateControls(instance);
    Scale(::GetDpiForWindow(window_));
    desktop_.SetOwner(window_);
    ::DragAcceptFiles(window_, TRUE);
    Created();
}

TForm1::~TForm1() {
    if (window_ != nullptr) ::DestroyWindow(window_);
    for (HFONT font : {font_, makerFont_})
        if (font != nullptr) ::DeleteObject(font);
    ::DeleteObject(background_);
}

void TForm1::CreateControls(HINSTANCE instance) {
    // Creation order is the order of the Tab key.
    Label1 = MakeControl(window_, instance, L"STATIC", kMakerLabel.text, SS_RIGHT | SS_NOPREFIX);
    Label2 = MakeControl(window_, instance, L"STATIC", kRangeFromLabel.text, SS_LEFT | SS_NOPREFIX);
    Label3 = MakeControl(window_, instance, L"STATIC", kRangeToLabel.text, SS_LEFT | SS_NOPREFIX);
    Button1 = MakeControl(window_, instance, L"BUTTON", kConvertButton.text,
                          BS_PUSHBUTTON | WS_TABSTOP, 0, kConvertId);
    ProgressBar1 = MakeControl(window_, instance, PROGRESS_CLASSW, "", 0);
    ShowProgress(100, 0);
    Button2 = MakeControl(window_, instance, L"BUTTON", kInfoButton.text,
                          BS_PUSHBUTTON | WS_TABSTOP, 0, kInfoId);
    Range1Edt = MakeControl(window_, instance, L"EDIT", kLowerRangeBox.text,
                            ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kLowerRangeId);
    Range2Edt = MakeControl(window_, instance, L"EDIT", kUpperRangeBox.text,
                            ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kUpperRangeId);
    focused_ = Button1;
    ::SetFocus(Button1);
}

void TForm1::Scale(UINT dpi) {
    Place(Label1, kMakerLabel.rect, dpi);
    Place(Label2, kRangeFromLabel.rect, dpi);
    Place(Label3, kRangeToLabel.rect, dpi);
    Place(Button1, kConvertButton.rect, dpi);
    Place(ProgressBar1, kProgressBar.rect, dpi);
    Place(Button2, kInfoButton.rect, dpi);
    Place(Range1Edt, kLowerRangeBox.rect, dpi);
    Place(Range2Edt, kUpperRangeBox.rect, dpi);

    // The credit has a line of its own and a font of its own; the middle row,
    // the buttons and the boxes share theirs.
    const HFONT oldFont = font_, oldMakerFont = makerFont_;
    makerFont_ = MakeFont(FittingPixels(kMakerLabel, DT_RIGHT, dpi));
    font_ = MakeFont(std::min(FittingPixels(kRangeFromLabel, DT_LEFT, dpi),
                              FittingPixels(kRangeToLabel, DT_LEFT, dpi)));
    ::SendMessageW(Label1, WM_SETFONT, reinterpret_cast<WPARAM>(makerFont_), TRUE);
    for (HWND control : {Label2, Label3, Button1, Button2, Range1Edt, Range2Edt})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    for (HFONT old : {oldFont, oldMakerFont})
        if (old != nullptr) ::DeleteObject(old);
}

std::string TForm1::RangeText(RangeBox box) {
    const HWND edit = box == RangeBox::Lower ? Range1Edt : Range2Edt;
    std::vector<wchar_t> text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    const int length = ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
    return Utf8FromUtf16(std::wstring_view(text.data(), static_cast<std::size_t>(length)));
}

void TForm1::ShowProgress(std::int32_t maximum, std::int32_t position) {
    // A range of 0 to 0 is an empty bar.
    ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, std::max(maximum, 1));
    ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TForm1::HandleEvents() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to take: it ends the loop that waits for it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        DispatchWindowMessage(window_, message);
    }
}

void DispatchWindowMessage(HWND window, MSG& message) {
    if (::IsDialogMessageW(window, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        // Enter on a focused button comes as IDOK from the dialog keys.
        int id = LOWORD(wParam);
        if (id == IDOK)
            id = ::GetFocus() == Button2 ? kInfoId : ::GetFocus() == Button1 ? kConvertId : 0;
        if (id == kConvertId) CallHandler(platform_, [this] { Button1Click(); });
        if (id == kInfoId) CallHandler(platform_, [this] { Button2Click(); });
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        const auto context = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(context, control == Label1 ? kGray : kWhite);
        ::SetBkColor(context, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(background_);
    }
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        Scale(HIWORD(wParam));
        return 0;
    }
    case WM_SETTINGCHANGE:
        if (lParam != 0 && std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"intl")
            RegionalSettingsChanged();
        return 0;
    case WM_ACTIVATE:
        // As a dialog does: the control that had the focus when the window
        // went inactive, behind another window or a box, has it again when
        // the window is back, so that Enter and the keys go on where they were.
        if (LOWORD(wParam) == WA_INACTIVE)
            RememberFocus();
        else if (!HIWORD(wParam))
            RestoreFocus();
        return 0;
    case WM_SETFOCUS: RestoreFocus(); return 0;
    case WM_DROPFILES: DropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_CLOSE:
        if (CloseRequested()) ::ShowWindow(window_, SW_HIDE);
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        // Ends at once, writing nothing: an output being written leaves no file.
        if (wParam) ::ExitProcess(0);
        return 0;
    default: return ::DefWindowProcW(window_, message, wParam, lParam);
    }
}

void TForm1::RememberFocus() {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(window_, focus)) focused_ = focus;
}

void TForm1::RestoreFocus() {
    ::SetFocus(focused_);
    // The focus frame shows, as after a key, even where the last input was the mouse.
    ::SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void TForm1::DropFiles(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(Utf8FromUtf16(path));
    }
    ::DragFinish(drop);
    CallHandler(platform_, [&] { FilesDropped(paths); });
}
