/*
 * Builds a Win32 window from a design table and runs it. The constructor creates one child, menu
 * or menu item per design row, and a row's index gives its command id, so a message finds its row
 * by subtraction. Layout turns the design into pixel boxes, Stretch spreads spare or missing room
 * over them, and PlaceControls moves the children by the scroll offset; each step needs the one
 * before. Dispatch sees keys before the system's dialog navigation, and Proc passes window
 * messages to Message. Commands, edits and close requests are held back until Show sets m_ready.
 */
#include "frontends/win32/windows/built_window.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <richedit.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/windows/stretch_layout.h"
#include "frontends/win32/windows/app_icon.h"
#include "frontends/win32/windows/dpi.h"
#include "frontends/win32/windows/round_circle.h"
#include "frontends/win32/windows/scrolled_client.h"
#include "platform/win32/wide_text.h"

namespace pixcinch::win32 {

namespace {

constexpr wchar_t kClassName[] = L"PixcinchWindow";
// Marks the top-level windows whose keyboard navigation Dispatch runs.
constexpr wchar_t kOurs[] = L"PixcinchBuiltWindow";
// The control at index i gets id 1000 + i, so row 7 answers to 1007 and FindById gets the row back
// by subtraction. Starting this high keeps clear of IDOK (1) and IDCANCEL (2), which the dialog
// navigation sends for Enter and Escape.
constexpr int kFirstId = 1000;

// The flag is set by success alone, so a failed registration is tried again with the next window.
// Later windows share the procedure registered first.
void RegisterWindowClass(WNDPROC proc) {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class background given as a system colour must be its index plus one, so that index 0 is
    // not taken for "no brush".
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    registered = RegisterClassExW(&windowClass) != 0;
}

// The faces nearest the families the layouts were drawn with.
const wchar_t* FaceOf(FontFamily family) {
    // The switch has no default, so a compiler that checks enum switches can point out a family
    // added later. Such a family gets the sans serif face below.
    switch (family) {
        case FontFamily::Serif:
            return L"Times New Roman";
        case FontFamily::Interface:
        case FontFamily::Window:
            break;
    }
    return L"Microsoft Sans Serif";
}

// Line breaks as the system's controls draw them: CR LF, whatever the text used.
std::wstring WithSystemLineBreaks(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone CR, a lone LF and a CR LF pair each become one CR LF: "a\nb" gives "a\r\nb", and
        // "a\r\nb" comes out unchanged. The LF of a pair is skipped, or the pair would count as
        // two breaks.
        if (text[i] == L'\r' || text[i] == L'\n') {
            out += L"\r\n";
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// False for the kinds with no box of their own in the client area: menus belong to the window's
// frame, and the status bar puts itself at the bottom edge. Layout, PlaceControls and RevealFocus
// pass over them.
bool Placed(ControlKind kind) {
    return kind != ControlKind::Menu && kind != ControlKind::MenuItem &&
           kind != ControlKind::StatusText;
}

COLORREF ColorRef(Rgb rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

// The rich-text control of the system, loaded once.
const wchar_t* RichEditClass() {
    // A static local, so the library is loaded at the first call and stays loaded while windows of
    // its class may exist. Without it a plain edit box stands in, which understands the same ES_
    // styles that CreateControl sets.
    static const bool loaded = LoadLibraryW(L"Msftedit.dll") != nullptr;
    return loaded ? MSFTEDIT_CLASS : L"EDIT";
}

// A shortcut's keys ("Ctrl+O", "F1") as a virtual key and whether Ctrl is
// held; a key of 0 where the text names no key this window knows.
struct ShortcutKey {
    bool control = false;
    // Stays 0 for text that cannot be read; no key press carries that code, so such a shortcut
    // never matches in OnShortcut.
    UINT key = 0;
};

// Virtual keys of letters and digits equal their ASCII capitals, so "Ctrl+O" gives control and 'O'
// directly. Case counts: "Ctrl+o" and "ctrl+O" both leave the key 0.
ShortcutKey KeyOf(std::string_view keys) {
    ShortcutKey parsed;
    constexpr std::string_view kControl = "Ctrl+";
    if (keys.substr(0, kControl.size()) == kControl) {
        parsed.control = true;
        keys.remove_prefix(kControl.size());
    }
    if (keys.size() == 1 &&
        ((keys[0] >= 'A' && keys[0] <= 'Z') || (keys[0] >= '0' && keys[0] <= '9')))
        parsed.key = UINT(keys[0]);
    else if (keys.size() >= 2 && keys.size() <= 3 && keys[0] == 'F') {
        // "F5" gives 5 and so VK_F1 + 4, the F5 key. "F13" is out of range and "Fx" reads as 0, so
        // both leave the key 0.
        const int n = std::atoi(std::string(keys.substr(1)).c_str());
        if (n >= 1 && n <= 12)
            parsed.key = UINT(VK_F1 + n - 1);
    }
    return parsed;
}

}  // namespace

// The order of the calls matters. The controls must exist before Layout can give them fonts and
// boxes, and m_dpi must be known before Layout and SetIcons scale by it. The style lacks
// WS_VISIBLE, so nothing appears until Show.
BuiltWindow::BuiltWindow(const WindowDesign& design, HWND owner)
    : m_design(design), m_owner(owner) {
    RegisterWindowClass(&BuiltWindow::Proc);
    const bool sizable = design.border == WindowBorder::Sizable;
    // An owned window is not minimised on its own: its owner is.
    const DWORD sizableStyle =
        owner ? (WS_OVERLAPPEDWINDOW & ~WS_MINIMIZEBOX) : WS_OVERLAPPEDWINDOW;
    const DWORD style = sizable ? sizableStyle : (WS_POPUP | WS_CAPTION | WS_SYSMENU);
    const DWORD exStyle =
        sizable ? WS_EX_CONTROLPARENT : (WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME);
    const std::wstring title = Widen(design.caption);
    // The 100 by 100 size is a placeholder that Show replaces. Passing `this` lets Proc tie the
    // window to the object during WM_NCCREATE, before this call returns.
    m_hwnd =
        CreateWindowExW(exStyle, kClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                        100, 100, owner, nullptr, GetModuleHandleW(nullptr), this);
    // Dispatch tests just the presence of this property, so any value but null will do. Proc
    // removes it when the window is destroyed.
    SetPropW(m_hwnd, kOurs, reinterpret_cast<HANDLE>(1));
    CreateControls();
    m_dpi = DpiOf(m_hwnd);
    Layout(m_dpi);
    SetIcons();
}

BuiltWindow::~BuiltWindow() {
    if (m_hwnd != nullptr) {
        // Cutting the link first makes Proc treat the messages of the destruction as those of a
        // window without an object. ClosedBySystem, and with it Destroyed, is therefore not called
        // on an object already being torn down.
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        if (m_owner != nullptr)
            EnableWindow(m_owner, TRUE);
        DestroyWindow(m_hwnd);
    }
    // Fonts and icons go after the window, so no control is left using a deleted handle.
    ReleaseFonts();
    if (m_bigIcon)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
}

// --- Building -----------------------------------------------------------------------

void BuiltWindow::CreateControls() {
    // The vector gets its final size before anything refers to its elements. RefitLabel works out
    // an index from an element's address, so elements must not be added or moved later.
    m_controls.resize(m_design.controls.size());
    HMENU popup = nullptr;
    for (std::size_t i = 0; i < m_design.controls.size(); ++i) {
        Built& built = m_controls[i];
        built.row = &m_design.controls[i];
        built.id = kFirstId + int(i);
        const ControlDesign& row = *built.row;
        const std::wstring caption = Widen(row.caption);
        // `popup` carries over from row to row: a Menu row opens a new popup and the MenuItem rows
        // after it are added to that one, up to the next Menu row. Rows File, Open, Exit, Help,
        // About put Open and Exit under File and About under Help. A menu must therefore come
        // before its items in the design.
        if (row.kind == ControlKind::Menu) {
            if (m_menu == nullptr)
                m_menu = CreateMenu();
            popup = CreatePopupMenu();
            AppendMenuW(m_menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                        caption.c_str());
        } else if (row.kind == ControlKind::MenuItem) {
            // A menu shows its item's key at the right, after a tab.
            std::wstring text = caption;
            for (const KeyShortcut& shortcut : m_design.shortcuts)
                if (shortcut.control == row.name)
                    text += L"\t" + Widen(shortcut.keys);
            AppendMenuW(popup, MF_STRING | (row.enabled ? MF_ENABLED : MF_GRAYED),
                        UINT_PTR(built.id), text.c_str());
        } else if (row.kind == ControlKind::StatusText) {
            // Created without a size, because a status bar takes its place and width from its
            // parent whenever it gets WM_SIZE. It is kept both here and in its row, so SetText
            // finds it by name.
            m_status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                       m_hwnd, reinterpret_cast<HMENU>(INT_PTR(built.id)),
                                       GetModuleHandleW(nullptr), nullptr);
            built.hwnd = m_status;
        } else {
            CreateControl(built, int(i));
        }
    }
    // Attached once complete. From then on the menu belongs to the window and is destroyed with
    // it, so the destructor does not touch m_menu.
    if (m_menu != nullptr)
        SetMenu(m_hwnd, m_menu);
}

// Picks the window class, styles and text for the row's kind, then creates the child at 1 by 1
// pixel; Layout gives it its real box and font. Kinds that CreateControls builds itself return
// without a window.
void BuiltWindow::CreateControl(Built& built, int) {
    const ControlDesign& row = *built.row;
    // Scrolled under the status line, a control must not draw over it.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    const wchar_t* windowClass = L"STATIC";
    std::wstring text = Widen(row.caption);
    if (!(row.look & Look::Hidden))
        style |= WS_VISIBLE;
    if (!row.enabled)
        style |= WS_DISABLED;
    switch (row.kind) {
        case ControlKind::Button:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | ((row.look & Look::Default) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            break;
        case ControlKind::Label:
            if (row.look & Look::Selectable) {
                // Read-only text the user can select and copy, looking like a label.
                windowClass = L"EDIT";
                // A multi-line edit box wraps at its right edge unless ES_AUTOHSCROLL is set, so
                // that style is left out just for labels that should wrap.
                style |=
                    ES_READONLY | ES_MULTILINE | (row.look & Look::WordWrap ? 0 : ES_AUTOHSCROLL);
            } else {
                // A label with a buddy shows its mnemonic underlined; any
                // other shows an "&" as it is, as in a file's name.
                style |= SS_NOTIFY | (row.buddy.empty() ? SS_NOPREFIX : 0);
                // Plain left alignment in a static control wraps, so a left-aligned label meant
                // for one line has to ask for SS_LEFTNOWORDWRAP.
                if (row.look & Look::AlignRight)
                    style |= SS_RIGHT;
                else if (row.look & Look::AlignCenter)
                    style |= SS_CENTER;
                else if (!(row.look & Look::WordWrap))
                    style |= SS_LEFTNOWORDWRAP;
            }
            break;
        case ControlKind::TextBox:
            windowClass = L"EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            exStyle |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Circle:
        case ControlKind::Line:
            // SS_OWNERDRAW sends the drawing to this window as WM_DRAWITEM. SS_NOTIFY makes the
            // static control take part in mouse hit testing; without it the mouse passes through
            // to the parent and a tooltip on the circle would not appear.
            style |= SS_OWNERDRAW | SS_NOTIFY;
            text.clear();
            break;
        case ControlKind::PixelArea:
            // Drawn by its window; its caption names it for screen readers.
            style |= SS_OWNERDRAW | SS_NOTIFY | WS_TABSTOP;
            break;
        case ControlKind::Preview:
            // Its text is a file's name for screen readers: an "&" in it stays one.
            style |= SS_OWNERDRAW | SS_NOTIFY | SS_NOPREFIX;
            text.clear();
            break;
        case ControlKind::Slider:
            windowClass = TRACKBAR_CLASSW;
            style |= WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM;
            text.clear();
            break;
        case ControlKind::Picture:
            // Created without an image; SetIcons sends it the application icon, at construction
            // and after a change of DPI.
            style |= SS_ICON | SS_CENTERIMAGE;
            text.clear();
            break;
        case ControlKind::RichText:
            windowClass = RichEditClass();
            style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
            exStyle |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::List:
            windowClass = WC_LISTVIEWW;
            style |= WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
            exStyle |= WS_EX_CLIENTEDGE;
            // A list's caption holds its column headings, divided by "|", so the window text that
            // names the list comes from the description instead.
            text = Widen(row.description);
            break;
        case ControlKind::ProgressBar:
            windowClass = PROGRESS_CLASSW;
            break;
        case ControlKind::Option:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | BS_AUTORADIOBUTTON;
            break;
        case ControlKind::CheckBox:
            windowClass = L"BUTTON";
            // The automatic styles change the check mark before BN_CLICKED is sent, so IsChecked
            // already gives the new state when the click arrives as a command.
            style |= WS_TABSTOP | BS_AUTOCHECKBOX;
            break;
        case ControlKind::StatusText:
        case ControlKind::Menu:
        case ControlKind::MenuItem:
            return;
    }
    // For a child window the menu argument carries the control's id, which is how commands,
    // drawing requests and notifications lead back to the row.
    built.hwnd = CreateWindowExW(exStyle, windowClass, text.c_str(), style, 0, 0, 1, 1, m_hwnd,
                                 reinterpret_cast<HMENU>(INT_PTR(built.id)),
                                 GetModuleHandleW(nullptr), nullptr);
    if (row.kind == ControlKind::List) {
        CreateListColumns(built);
        AddToolTip(built, true);
        // The parent does not see mouse moves over the list, so the list is subclassed; ListProc
        // needs them to notice when the cursor enters another cell.
        SetWindowSubclass(built.hwnd, &BuiltWindow::ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    if (row.kind == ControlKind::Slider) {
        const SliderDesign& slider = kSlider1;
        // Both ends travel in one packed value, so minimum and maximum must each fit in 16 bits.
        // The line size is what an arrow key moves and the page size what Page Up and Page Down
        // move.
        SendMessageW(built.hwnd, TBM_SETRANGE, FALSE, MAKELPARAM(slider.minimum, slider.maximum));
        SendMessageW(built.hwnd, TBM_SETLINESIZE, 0, slider.step);
        SendMessageW(built.hwnd, TBM_SETPAGESIZE, 0, slider.page);
        SendMessageW(built.hwnd, TBM_SETTICFREQ, slider.tick, 0);
    }
}

// Returns a shared font from the cache, making it on first use; a design without a point size gets
// the window's own font. The cache owns the handle, so callers must not delete it. The key holds
// no DPI, which is why Layout empties the cache before it asks for fonts again.
HFONT BuiltWindow::Font(const FontDesign& font) {
    const FontDesign& used = font.points > 0 ? font : m_design.font;
    // Sizes are kept as whole hundredths of a point, so 8.25 becomes 825 and equal fonts compare
    // equal without rounding noise.
    const FontKey key{int(used.family), int(used.points * 100 + 0.5), used.bold};
    if (const auto found = m_fonts.find(key); found != m_fonts.end())
        return found->second;
    LOGFONTW face{};
    // A negative height asks for the height of the characters, without the cell's extra leading.
    // 8.25 points at 96 dpi is 825 * 96 / 7200 = 11 pixels; at 144 dpi it is 16.5, which MulDiv
    // rounds to 17.
    face.lfHeight = -MulDiv(int(used.points * 100 + 0.5), int(m_dpi), 7200);
    face.lfWeight = used.bold ? FW_BOLD : FW_NORMAL;
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfQuality = CLEARTYPE_QUALITY;
    // One character less than the array holds, and the structure starts zeroed, so the name always
    // ends in a null.
    wcsncpy(face.lfFaceName, FaceOf(used.family), LF_FACESIZE - 1);
    const HFONT made = CreateFontIndirectW(&face);
    m_fonts[key] = made;
    return made;
}

void BuiltWindow::ReleaseFonts() {
    for (const auto& [key, font] : m_fonts)
        DeleteObject(font);
    m_fonts.clear();
}

// Works out every box from the design again, for a DPI or for texts that have changed. The results
// are m_laidOut (boxes before stretching), m_client (the size they need) and m_least (the smallest
// size before scrolling), and it ends by stretching to the window's present size.
void BuiltWindow::Layout(unsigned dpi) {
    m_dpi = dpi;
    // The controls keep the old fonts until they are given the new ones.
    std::map<FontKey, HFONT> old;
    // The swap leaves m_fonts empty, so Font below makes each face at the new DPI while the old
    // handles stay valid for the controls still using them.
    old.swap(m_fonts);
    std::vector<RECT> boxes(m_controls.size());
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        Built& built = m_controls[i];
        if (built.hwnd == nullptr)
            continue;
        SendMessageW(built.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(built.row->font)),
                     FALSE);
        const TwipsBox& box = built.row->box;
        // A thin line can round to 0 pixels, so no control gets less than one.
        int width = std::max(1, Pixels(box.width, dpi));
        int height = std::max(1, Pixels(box.height, dpi));
        if (built.row->kind == ControlKind::Picture && (built.row->look & Look::AutoSize))
            width = height = MulDiv(32, int(dpi), 96);
        const int left = Pixels(box.left, dpi);
        const int top = Pixels(box.top, dpi);
        boxes[i] = RECT{left, top, left + width, top + height};
    }
    for (const auto& [key, font] : old)
        DeleteObject(font);
    // Labels are fitted first, because they may push a circle sideways or change the boxes that
    // the circles are aligned with. The extent is measured after both, so it includes whatever
    // grew.
    FitLabels(boxes);
    CentreCirclesOnText(boxes);

    int right = 0;
    int bottom = 0;
    // Hidden controls count as well, so the window already has room for one that SetVisible shows
    // later.
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const Built& built = m_controls[i];
        if (built.hwnd == nullptr || !Placed(built.row->kind))
            continue;
        right = std::max<int>(right, boxes[i].right);
        bottom = std::max<int>(bottom, boxes[i].bottom);
    }
    if (m_tips != nullptr)
        SendMessageW(m_tips, WM_SETFONT, reinterpret_cast<WPARAM>(Font({})), FALSE);
    // The designed outer size assumed the thin borders of its day; the client
    // area holds every control whole instead, with the design's margin.
    const int margin = Pixels(m_design.marginTwips, dpi);
    // At this point the size covers the placed controls and the margin; the height of the status
    // bar is added further down, after the boxes are stored.
    m_client = SIZE{right + margin, bottom + margin};
    // A separator spans the window, however wide it had to become.
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].row->kind == ControlKind::Line)
            boxes[i].right = m_client.cx - boxes[i].left;
    // What widens with the stretching control reaches the margin, however far
    // a caption that grew pushed it.
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        if (FollowOf(m_design, *m_controls[i].row).growX)
            boxes[i].right = std::max<LONG>(boxes[i].right, m_client.cx - margin);
    // Kept apart from m_boxes, so that each Stretch starts from the same base and resizing back
    // and forth adds up no error.
    m_laidOut = std::move(boxes);
    if (m_status != nullptr) {
        // The bar fits its height to its font on WM_SIZE, so it is told to before that height is
        // measured.
        SendMessageW(m_status, WM_SIZE, 0, 0);
        RECT status{};
        GetWindowRect(m_status, &status);
        m_client.cy += status.bottom - status.top;
    }
    const TwipsSize least = LeastStretch(m_design);
    // The two sizes differ by what LeastStretch gives for the stretching control. Between them the
    // control gives way; below m_least the content keeps its size and scrolls.
    m_least = SIZE{m_client.cx + Pixels(least.width, dpi), m_client.cy + Pixels(least.height, dpi)};
    Stretch();
}

// Turns the difference between the real client area and m_client into m_extra, moves or grows each
// box as FollowOf says, then sets the scroll range and places the controls.
void BuiltWindow::Stretch() {
    // Showing or hiding a bar resizes the client area, which stretches again
    // from within; the outer call settles what it found.
    if (m_stretching)
        return;
    m_stretching = true;
    // Stays zero in a window without a stretching control: its boxes remain as laid out, whatever
    // the window's size.
    m_extra = SIZE{};
    if (FindControl(m_design, m_design.stretch.control) != nullptr) {
        // The client area as it is without bars, less those the least size
        // needs. (The bars shown may not be as wide as this DPI's metric says:
        // they are hidden to measure, and shown again as needed below.)
        if (GetWindowLongPtrW(m_hwnd, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL))
            ShowScrollBar(m_hwnd, SB_BOTH, FALSE);
        RECT client{};
        GetClientRect(m_hwnd, &client);
        const int across = SystemMetric(SM_CXVSCROLL, m_dpi);
        const int down = SystemMetric(SM_CYHSCROLL, m_dpi);
        int width = client.right;
        int height = client.bottom;
        // Each bar takes room that may make the other one necessary, so height is tested, then
        // width, then height again. With a least size of 400 by 300, a client area of 390 by 310
        // and bars of 17, height fits at first (300 against 310), width does not (400 against
        // 390), and the horizontal bar then leaves 293, so both bars are needed.
        bool high = m_least.cy > height;
        const bool wide = m_least.cx > width - (high ? across : 0);
        high = high || m_least.cy > height - (wide ? down : 0);
        width -= high ? across : 0;
        height -= wide ? down : 0;
        // The extra can be negative, but not below m_least. With m_client 500 wide and m_least
        // 400, a room of 450 gives -50; a room of 350 gives -100, and the missing 50 pixels are
        // scrolled.
        m_extra = SIZE{std::max<LONG>(m_least.cx, width) - m_client.cx,
                       std::max<LONG>(m_least.cy, height) - m_client.cy};
    }
    m_boxes = m_laidOut;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const Follow follow = FollowOf(m_design, *m_controls[i].row);
        RECT& box = m_boxes[i];
        OffsetRect(&box, follow.moveX ? m_extra.cx : 0, follow.moveY ? m_extra.cy : 0);
        // Growing moves just the far edges, so a box that both moves and grows shifts first and is
        // then widened from its new place.
        box.right += follow.growX ? m_extra.cx : 0;
        box.bottom += follow.growY ? m_extra.cy : 0;
    }
    // Fit comes before PlaceControls, which reads the scroll offset that belongs to the new
    // content size.
    m_scroll.Fit(m_hwnd, SIZE{m_client.cx + m_extra.cx, m_client.cy + m_extra.cy});
    PlaceControls();
    m_stretching = false;
}

// The boxes are in content coordinates and the children in client coordinates. A box whose top is
// 500, scrolled by 120, is placed at 380. Scrolling therefore changes no box and needs just
// another call of this method.
void BuiltWindow::PlaceControls() {
    const POINT offset = m_scroll.offset();
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const Built& built = m_controls[i];
        if (built.hwnd == nullptr || !Placed(built.row->kind))
            continue;
        const RECT& box = m_boxes[i];
        MoveWindow(built.hwnd, box.left - offset.x, box.top - offset.y, box.right - box.left,
                   box.bottom - box.top, TRUE);
        // After the move, since the columns are fitted to the client area the list now has.
        if (built.row->kind == ControlKind::List)
            SizeListColumns(built, box.right - box.left);
    }
    if (m_status != nullptr) {
        SendMessageW(m_status, WM_SIZE, 0, 0);
        // Above the controls scrolled beneath it.
        SetWindowPos(m_status, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// The client area less the status bar. RevealFocus uses it, because a control behind the bar would
// otherwise count as visible.
RECT BuiltWindow::VisibleArea() const {
    RECT visible{};
    GetClientRect(m_hwnd, &visible);
    if (m_status != nullptr) {
        RECT status{};
        GetWindowRect(m_status, &status);
        visible.bottom -= status.bottom - status.top;
    }
    return visible;
}

// Scrolls the focused control into view. The children are placed again just when Reveal reports
// that it scrolled. Focus on something that is not a placed control of this window changes
// nothing.
void BuiltWindow::RevealFocus() {
    const HWND focus = GetFocus();
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].hwnd != nullptr && m_controls[i].hwnd == focus &&
            Placed(m_controls[i].row->kind) && m_scroll.Reveal(m_hwnd, m_boxes[i], VisibleArea()))
            PlaceControls();
}

void BuiltWindow::CentreCirclesOnText(std::vector<RECT>& boxes) {
    // A label draws its text at the top of its box, so a circle no taller
    // than the label it follows sits on that text's line, not on the box's
    // middle, whatever the font's height at this DPI.
    const HDC dc = GetDC(m_hwnd);
    // Starts at the second row, since a circle needs a label before it. Whether the two belong
    // together is judged in the design's own units, so the match does not depend on DPI or on
    // grown labels; the new position is worked out in pixels.
    for (std::size_t i = 1; i < m_controls.size(); ++i) {
        const ControlDesign& circle = *m_controls[i].row;
        if (circle.kind != ControlKind::Circle)
            continue;
        const int middle = circle.box.top + circle.box.height / 2;
        // Searches backwards for the nearest earlier label that spans the circle's middle and ends
        // at or before its left edge. The search stops there even when the circle is taller than
        // the label, and such a circle keeps its designed place.
        for (std::size_t j = i; j-- > 0;) {
            const ControlDesign& label = *m_controls[j].row;
            if (label.kind != ControlKind::Label || label.box.top > middle ||
                label.box.top + label.box.height < middle ||
                label.box.left + label.box.width > circle.box.left)
                continue;
            if (circle.box.height <= label.box.height) {
                const HGDIOBJ oldFont = SelectObject(dc, Font(label.font));
                TEXTMETRICW metrics{};
                GetTextMetricsW(dc, &metrics);
                SelectObject(dc, oldFont);
                const int size = boxes[i].bottom - boxes[i].top;
                // With the label's top at 40, a text height of 13 and a circle of 9 pixels, the
                // circle's top is 40 + (13 - 9) / 2 = 42 and its bottom 51.
                boxes[i].top = boxes[j].top + (metrics.tmAscent + metrics.tmDescent - size) / 2;
                boxes[i].bottom = boxes[i].top + size;
            }
            break;
        }
    }
    ReleaseDC(m_hwnd, dc);
}

void BuiltWindow::FitLabels(std::vector<RECT>& boxes) {
    // A caption that needs more room than designed (another font, another
    // language) grows rather than being cut off: a one-line label widens and
    // pushes every control designed right of its column along; a wrapping
    // one grows downwards.
    const HDC dc = GetDC(m_hwnd);
    std::map<int, int> lacking;  // by the designed left edge of a column of labels
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const Built& built = m_controls[i];
        const ControlDesign& row = *built.row;
        // A selectable text that wraps scrolls within its own box.
        if (row.kind != ControlKind::Label || built.hwnd == nullptr ||
            ((row.look & Look::Selectable) && (row.look & Look::WordWrap)))
            continue;
        // Measures what the control shows now, not the design's caption, so a layout made after
        // the presenter has set its texts fits those texts.
        const std::wstring text = Widen(Text(row.name));
        if (text.empty())
            continue;
        const HGDIOBJ oldFont = SelectObject(dc, Font(row.font));
        RECT& box = boxes[i];
        if (row.look & Look::WordWrap) {
            // The width is fixed and the bottom open: with DT_CALCRECT and DT_WORDBREAK the call
            // keeps the width and reports the height of the wrapped text. The box takes it if it
            // is taller, and never shrinks.
            RECT needed{0, 0, box.right - box.left, 0};
            DrawTextW(dc, text.c_str(), int(text.size()), &needed,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            box.bottom = std::max<LONG>(box.bottom, box.top + needed.bottom);
        } else {
            // A mnemonic's "&" takes no room; a selectable text's box keeps margins.
            RECT needed{};
            DrawTextW(dc, text.c_str(), int(text.size()), &needed,
                      DT_CALCRECT | DT_SINGLELINE | (row.buddy.empty() ? DT_NOPREFIX : 0));
            // A selectable label is an edit box, which keeps space around its text: 8 pixels at 96
            // dpi, 12 at 144. A plain label gets 2 spare pixels.
            const int margins = (row.look & Look::Selectable) ? MulDiv(8, int(m_dpi), 96) : 2;
            // A text of 130 pixels in a plain label 100 wide lacks 130 + 2 - 100 = 32. Zero or
            // less means that it fits and the box stays as it is.
            const int more = needed.right + margins - (box.right - box.left);
            if (more > 0) {
                box.right += more;
                int& column = lacking[row.box.left];
                // Labels that start at the same designed edge form one column, and the column
                // needs the largest lack among them, not their sum.
                column = std::max(column, more);
            }
        }
        SelectObject(dc, oldFont);
    }
    ReleaseDC(m_hwnd, dc);
    // A control moves by the sum of what is lacking in the columns that start strictly left of it.
    // If columns at 120 and 2000 lack 20 and 10 pixels, a control at 120 stays, one at 2000 moves
    // by 20 and one at 4000 by 30. Designed edges are compared, so pixel shifts already made do
    // not matter, and controls in every row move alike to stay aligned.
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        int shift = 0;
        for (const auto& [left, more] : lacking)
            if (left < m_controls[i].row->box.left)
                shift += more;
        boxes[i].left += shift;
        boxes[i].right += shift;
    }
}

// Tries the label's new text on a copy of the boxes and lays the window out again just if the
// label needs more room than it has. `built` must be an element of m_controls, because its index
// comes from its address.
void BuiltWindow::RefitLabel(const Built& built) {
    const std::size_t i = std::size_t(&built - m_controls.data());
    // There are no boxes before the first layout, and that layout will measure the text anyway.
    if (i >= m_boxes.size())
        return;
    std::vector<RECT> boxes = m_boxes;
    const RECT before = boxes[i];
    // The label goes back to its size before stretching, so the measurement tells what the text
    // needs. The result is compared with the stretched box: a longer text that fits the room
    // gained by stretching causes no new layout, nor does a shorter one.
    boxes[i].right = boxes[i].left + (m_laidOut[i].right - m_laidOut[i].left);
    boxes[i].bottom = boxes[i].top + (m_laidOut[i].bottom - m_laidOut[i].top);
    FitLabels(boxes);
    const RECT& after = boxes[i];
    if (after.right - after.left <= before.right - before.left &&
        after.bottom - after.top <= before.bottom - before.top)
        return;
    // Laid out anew for the longer text; the window grows to hold it where
    // the screen has room, and scrolls where it has not.
    Layout(m_dpi);
    const DWORD style = DWORD(GetWindowLongPtrW(m_hwnd, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE));
    const RECT least =
        OuterRect(RECT{0, 0, m_least.cx, m_least.cy}, style, m_menu != nullptr, exStyle, m_dpi);
    RECT window{};
    GetWindowRect(m_hwnd, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // The window may grow but not shrink, and growth stops at the work area. A window 500 wide
    // that needs 620 becomes 620 on a wide screen, but 600 where the work area is 600.
    const int width =
        std::max<int>(window.right - window.left,
                      std::min<int>(least.right - least.left, work.right - work.left));
    const int height =
        std::max<int>(window.bottom - window.top,
                      std::min<int>(least.bottom - least.top, work.bottom - work.top));
    // When it grows past the right or bottom edge it is moved back: left 1500 and width 620 on a
    // work area ending at 1920 give a new left of 1300.
    if (width != window.right - window.left || height != window.bottom - window.top)
        SetWindowPos(m_hwnd, nullptr, std::min<int>(window.left, work.right - width),
                     std::min<int>(window.top, work.bottom - height), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

// Takes Alt plus a letter to the control that the design names as the label's buddy, whereas the
// system's navigation would go to the next control in order. The first label with that letter
// decides. If its buddy is disabled or hidden the result is false, and Dispatch offers the key to
// the system.
bool BuiltWindow::OnMnemonic(WPARAM character) {
    for (const Built& built : m_controls) {
        const ControlDesign& row = *built.row;
        if (row.kind != ControlKind::Label || row.buddy.empty())
            continue;
        const std::wstring caption = Widen(row.caption);
        const std::size_t mark = caption.find(L'&');
        // The mark must have a character after it, so a caption ending in "&" is skipped rather
        // than read past its end. Case is ignored: "&Width" answers to both w and W.
        if (mark == std::wstring::npos || mark + 1 >= caption.size() ||
            towlower(caption[mark + 1]) != towlower(wchar_t(character)))
            continue;
        const Built* buddy = Find(row.buddy);
        if (buddy == nullptr || !IsWindowEnabled(buddy->hwnd) || !IsWindowVisible(buddy->hwnd))
            return false;
        SetFocus(buddy->hwnd);
        if (buddy->row->kind == ControlKind::TextBox)
            SendMessageW(buddy->hwnd, EM_SETSEL, 0, -1);
        // Dispatch returns straight after a handled mnemonic and does not reach its own call of
        // RevealFocus.
        RevealFocus();
        return true;
    }
    return false;
}

// Runs at construction and after each change of DPI. WM_SETICON and STM_SETICON leave ownership
// with the sender, so the two icons stay in members until they are replaced or the destructor
// frees them.
void BuiltWindow::SetIcons() {
    if (m_bigIcon)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
    m_bigIcon = DrawApplicationIcon(SystemMetric(SM_CXICON, m_dpi));
    m_smallIcon = DrawApplicationIcon(SystemMetric(SM_CXSMICON, m_dpi));
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
    for (Built& built : m_controls)
        if (built.row->kind == ControlKind::Picture)
            SendMessageW(built.hwnd, STM_SETICON, reinterpret_cast<WPARAM>(m_bigIcon), 0);
}

// --- Showing and closing ------------------------------------------------------------

void BuiltWindow::Show(int how) {
    // Laid out again now that the presenter has filled in its texts.
    Layout(m_dpi);
    const DWORD style = DWORD(GetWindowLongPtrW(m_hwnd, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE));
    // `outer` holds the layout at its full size and `least` the smallest one, both with frame,
    // caption and menu at this DPI.
    const RECT outer =
        OuterRect(RECT{0, 0, m_client.cx, m_client.cy}, style, m_menu != nullptr, exStyle, m_dpi);
    const RECT least =
        OuterRect(RECT{0, 0, m_least.cx, m_least.cy}, style, m_menu != nullptr, exStyle, m_dpi);
    // Centred over the owner, or on the monitor the window is on.
    RECT area{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(m_owner ? m_owner : m_hwnd, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    if (m_owner != nullptr)
        GetWindowRect(m_owner, &area);
    else
        area = monitor.rcWork;
    // A screen too small for the layout shows what fits, a stretching
    // control given up first, and the rest with scroll bars.
    const RECT& work = monitor.rcWork;
    const SIZE fitted =
        FitOuterSize(least.right - least.left, least.bottom - least.top, work, m_dpi);
    // The full size is cut to the work area, so 900 on a screen of 800 becomes 800, yet does not
    // go below what FitOuterSize gives for the least size.
    const int width =
        std::max<int>(fitted.cx, std::min<int>(outer.right - outer.left, work.right - work.left));
    const int height =
        std::max<int>(fitted.cy, std::min<int>(outer.bottom - outer.top, work.bottom - work.top));
    int left = area.left + (area.right - area.left - width) / 2;
    int top = area.top + (area.bottom - area.top - height) / 2;
    // The upper bound must not be below the lower one, or std::clamp is undefined. For a window
    // wider than the work area the inner max makes both bounds the left edge, where the window
    // then starts. An owner close to the screen's edge likewise cannot push the window off it.
    left = std::clamp<int>(left, monitor.rcWork.left,
                           std::max(monitor.rcWork.left, monitor.rcWork.right - width));
    top = std::clamp<int>(top, monitor.rcWork.top,
                          std::max(monitor.rcWork.top, monitor.rcWork.bottom - height));
    SetWindowPos(m_hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Called directly, because SetWindowPos sends no WM_SIZE when the size happens to be the same
    // as before.
    Stretch();
    // Set after the texts and the layout and before the window appears. Changes made while filling
    // the window in are therefore not reported as the user's, while messages sent during showing
    // are.
    m_ready = true;
    ShowWindow(m_hwnd, how);
    UpdateWindow(m_hwnd);
}

// Returns after the window is gone. The owner is disabled first, and the loop serves the whole
// thread's messages until ClosedBySystem sets m_hwnd to null.
void BuiltWindow::RunModal() {
    if (m_owner != nullptr)
        EnableWindow(m_owner, FALSE);
    m_modal = true;
    Show(SW_SHOWNORMAL);
    MSG message;
    while (m_hwnd != nullptr) {
        // GetMessageW gives 0 for WM_QUIT and -1 for an error. This loop has consumed the quit
        // message, so it is posted again with its exit code, or with 1 after an error.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the outer loop must hear of it too.
            PostQuitMessage(got == 0 ? int(message.wParam) : 1);
            break;
        }
        Dispatch(message);
    }
    m_modal = false;
    // Does nothing if the window has already closed. After a quit message it is what enables the
    // owner and destroys the window.
    Close();
}

// May be called again after the window is gone and then returns at once. The owner is activated
// just if this window was the active one, so closing in the background does not take the keyboard
// from another window.
void BuiltWindow::Close() {
    if (m_hwnd == nullptr)
        return;
    // The owner is enabled before this window goes, so it, and not some
    // other program, becomes the active window.
    if (m_owner != nullptr) {
        EnableWindow(m_owner, TRUE);
        if (GetActiveWindow() == m_hwnd)
            SetActiveWindow(m_owner);
    }
    // While DestroyWindow runs, Proc clears m_hwnd through ClosedBySystem, so the handle is taken
    // into a local first. No member is read after the call.
    const HWND window = m_hwnd;
    DestroyWindow(window);
}

// Reached from WM_NCDESTROY, however the window came to be destroyed. The handle is cleared before
// Destroyed runs, so a Close called from there returns at once, and RunModal's loop ends at its
// next test.
void BuiltWindow::ClosedBySystem() {
    m_hwnd = nullptr;
    Destroyed();
}

// Ctrl+C, Ctrl+V and Ctrl+X in a text box are its own: they copy and paste
// its text, before any of the window's shortcuts. A read-only text (the
// file's name) keeps only Ctrl+C, and only while some of it is selected.
bool BuiltWindow::TextKeyOfEditBox(const MSG& message) {
    const WPARAM key = message.wParam;
    // GetKeyState is negative while a key is down, so a result of 0 or more means that Ctrl is up.
    // Returning true here keeps the key from OnShortcut.
    if (GetKeyState(VK_CONTROL) >= 0 || !(key == 'C' || key == 'V' || key == 'X'))
        return false;
    wchar_t kind[32] = {};
    GetClassNameW(message.hwnd, kind, 32);
    // The window class is compared rather than the row's kind, so selectable labels, which are
    // edit boxes too, are covered. The rich-text control has another class name and is not.
    if (lstrcmpiW(kind, L"Edit") != 0)
        return false;
    if (!(GetWindowLongW(message.hwnd, GWL_STYLE) & ES_READONLY))
        return true;
    DWORD start = 0, end = 0;
    SendMessageW(message.hwnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    // Without a selection Ctrl+C has nothing to copy, so the key goes on to the window's
    // shortcuts, which may use it for a command of their own.
    return key == 'C' && start != end;
}

// Offers a message in a fixed order: shortcuts, label mnemonics, the system's dialog navigation,
// then normal dispatch. The first to take it ends the handling. RunModal's loop sends every
// message through here.
void BuiltWindow::Dispatch(MSG& message) {
    // Keys go to the focused control, so the search climbs to its top-level window. A thread
    // message has no window and skips all three special steps. The kOurs property must be tested
    // before the user data is read as a BuiltWindow, since other top-level windows may keep
    // something else there.
    const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && GetPropW(root, kOurs) != nullptr && message.message == WM_KEYDOWN) {
        auto* window = reinterpret_cast<BuiltWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
        if (window != nullptr && !TextKeyOfEditBox(message) &&
            window->OnShortcut(UINT(message.wParam)))
            return;
    }
    if (root != nullptr && GetPropW(root, kOurs) != nullptr && message.message == WM_SYSCHAR) {
        auto* window = reinterpret_cast<BuiltWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
        if (window != nullptr && window->OnMnemonic(message.wParam))
            return;
    }
    // The object is looked up again after IsDialogMessageW, because handling the message may have
    // closed the window; the pointer then reads as null and nothing is revealed.
    if (root != nullptr && GetPropW(root, kOurs) != nullptr && IsDialogMessageW(root, &message)) {
        // The keyboard may have moved to a control scrolled out of sight.
        if (auto* window = reinterpret_cast<BuiltWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA)))
            window->RevealFocus();
        // IsDialogMessageW has already translated and dispatched what it accepted, so going on
        // would deliver the message twice.
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// --- What the presenters ask ----------------------------------------------------------

const BuiltWindow::Built* BuiltWindow::Find(std::string_view name) const {
    // Returns the first row with the name, so names in a design should be unique, and null for a
    // name that is not there.
    for (const Built& built : m_controls)
        if (built.row->name == name)
            return &built;
    return nullptr;
}

BuiltWindow::Built* BuiltWindow::Find(std::string_view name) {
    // The constant version does the search. Casting const away is valid because this method runs
    // on an object that is not const itself.
    return const_cast<Built*>(std::as_const(*this).Find(name));
}

const BuiltWindow::Built* BuiltWindow::FindById(int id) const {
    // Ids below 1000, such as IDOK, give a negative index and therefore null, as do ids past the
    // last row.
    const int index = id - kFirstId;
    if (index < 0 || index >= int(m_controls.size()))
        return nullptr;
    return &m_controls[std::size_t(index)];
}

HWND BuiltWindow::control(std::string_view name) const {
    // The design's own name stands for the window itself, so Text can read the title bar like any
    // control. Menu and menu item rows have no window and give null, as an unknown name does.
    if (name == m_design.name)
        return m_hwnd;
    const Built* built = Find(name);
    return built ? built->hwnd : nullptr;
}

void BuiltWindow::SetText(std::string_view name, const std::string& text) {
    const std::wstring wide = Widen(text);
    if (name == m_design.name) {
        SetWindowTextW(m_hwnd, wide.c_str());
        return;
    }
    const Built* built = Find(name);
    if (built == nullptr)
        return;
    switch (built->row->kind) {
        case ControlKind::StatusText:
            SendMessageW(built->hwnd, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
            return;
        case ControlKind::MenuItem: {
            MENUITEMINFOW item{};
            item.cbSize = sizeof item;
            item.fMask = MIIM_STRING;
            item.dwTypeData = const_cast<wchar_t*>(wide.c_str());
            // FALSE means that the item is looked up by its id, not by its position, so this works
            // in whichever popup it sits.
            SetMenuItemInfoW(m_menu, UINT(built->id), FALSE, &item);
            DrawMenuBar(m_hwnd);
            return;
        }
        default:
            break;
    }
    // Setting an edit box's text sends EN_CHANGE before the call returns. While m_quiet is set
    // OnCommand ignores it, so a text set by the program is not reported as typed by the user.
    m_quiet = true;
    SetWindowTextW(built->hwnd, WithSystemLineBreaks(wide).c_str());
    m_quiet = false;
    // A window with a stretching control follows its texts; the others keep
    // the layout they started with.
    if (built->row->kind == ControlKind::Label && !(built->row->look & Look::WordWrap) &&
        !m_design.stretch.control.empty())
        RefitLabel(*built);
}

std::string BuiltWindow::Text(std::string_view name) const {
    const HWND window = control(name);
    if (window == nullptr)
        return std::string();
    // One character more for the terminator. The reported length may be larger than the text, so
    // the string is then cut to the count actually copied.
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return Narrow(text);
}

void BuiltWindow::SetEnabled(std::string_view name, bool enabled) {
    const Built* built = Find(name);
    if (built == nullptr)
        return;
    if (built->row->kind == ControlKind::MenuItem) {
        // A menu item has no window to enable; its state lives in the menu, where OnShortcut reads
        // it as well.
        EnableMenuItem(m_menu, UINT(built->id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        DrawMenuBar(m_hwnd);
        return;
    }
    // A disabled control cannot keep the keyboard: it moves on first.
    if (!enabled && GetFocus() == built->hwnd)
        SendMessageW(m_hwnd, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(built->hwnd, enabled);
}

void BuiltWindow::FocusAndSelect(std::string_view name) {
    const HWND box = control(name);
    if (box == nullptr)
        return;
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
}

bool BuiltWindow::IsChecked(std::string_view name) const {
    const HWND window = control(name);
    return window != nullptr && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void BuiltWindow::SetChecked(std::string_view name, bool checked) {
    if (const HWND window = control(name))
        SendMessageW(window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Remembers the name and repaints; OnStaticColor picks the colour when the control is drawn.
// Setting the same state again returns early and so causes no flicker.
void BuiltWindow::SetWarning(std::string_view name, bool warning) {
    const std::string key(name);
    if (warning == bool(m_warned.count(key)))
        return;
    if (warning)
        m_warned.insert(key);
    else
        m_warned.erase(key);
    if (const HWND window = control(name))
        InvalidateRect(window, nullptr, TRUE);
}

// SW_SHOWNA shows the control without activating it, so the keyboard stays where it is.
void BuiltWindow::SetVisible(std::string_view name, bool visible) {
    if (const HWND window = control(name))
        ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
}

// All controls share one tooltip window, made on first use. With askEachTime the text is requested
// whenever a tip is about to show, which a list needs because its text depends on the cell;
// otherwise it starts empty and SetToolTip fills it in.
void BuiltWindow::AddToolTip(Built& built, bool askEachTime) {
    if (m_tips == nullptr) {
        m_tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        // Setting a maximum width is also what makes a tooltip break lines; without it a tip with
        // line breaks stays on one line.
        SendMessageW(m_tips, TTM_SETMAXTIPWIDTH, 0, MulDiv(400, int(m_dpi), 96));
    }
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself, and TTF_IDISHWND
    // says that the tool's id is the control's window handle.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(built.hwnd);
    tool.lpszText = askEachTime ? LPSTR_TEXTCALLBACKW : const_cast<wchar_t*>(L"");
    SendMessageW(m_tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    built.tipAdded = true;
}

// Gives the column in x and the row in y, or -1 in both when the cursor is over no cell. The row
// is checked against the stored tips, so ListTip can index them without a further test.
POINT BuiltWindow::ListCellAtCursor(const Built& built) const {
    LVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(built.hwnd, &hit.pt);
    if (SendMessageW(built.hwnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0 ||
        hit.iItem < 0 || std::size_t(hit.iItem) >= built.tips.size())
        return POINT{-1, -1};
    return POINT{hit.iSubItem, hit.iItem};
}

// The text is kept in a member because the tooltip reads it through the returned pointer after
// this method has ended. Recording the cell keeps ListProc from hiding the tip while the cursor
// stays in it.
const wchar_t* BuiltWindow::ListTip(const Built& built) {
    const POINT cell = ListCellAtCursor(built);
    m_tipCell = cell;
    m_tipText.clear();
    if (cell.y >= 0 && std::size_t(cell.x) < built.tips[std::size_t(cell.y)].size())
        m_tipText = WithSystemLineBreaks(built.tips[std::size_t(cell.y)][std::size_t(cell.x)]);
    return m_tipText.c_str();
}

LRESULT CALLBACK BuiltWindow::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR self) {
    auto* window = reinterpret_cast<BuiltWindow*>(self);
    if (message == WM_MOUSEMOVE && window->m_tips != nullptr) {
        // To the tooltip the whole list is one tool, so moving between cells would leave the old
        // text standing. Hiding it on a change of cell makes the next tip ask again.
        const Built* built = window->FindById(GetDlgCtrlID(list));
        if (built != nullptr) {
            const POINT cell = window->ListCellAtCursor(*built);
            // Another cell: the tip shown goes, and the next one asks anew.
            if (cell.x != window->m_tipCell.x || cell.y != window->m_tipCell.y) {
                window->m_tipCell = cell;
                SendMessageW(window->m_tips, TTM_POP, 0, 0);
            }
        }
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

// The tooltip recognises its tool by the pair of window and id, so both must be filled in just as
// AddToolTip did.
void BuiltWindow::SetToolTip(std::string_view name, const std::string& text) {
    Built* built = Find(name);
    if (built == nullptr || built->hwnd == nullptr)
        return;
    if (!built->tipAdded)
        AddToolTip(*built);
    const std::wstring wide = Widen(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(built->hwnd);
    tool.lpszText = const_cast<wchar_t*>(wide.c_str());
    SendMessageW(m_tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A caption "Focus", the colour word "green" and the reason "sharp" give "Focus: green, sharp".
// The same sentence becomes both the tooltip and the window text.
void BuiltWindow::SetCircle(std::string_view name, IndicatorColor color, const std::string& why) {
    Built* built = Find(name);
    if (built == nullptr)
        return;
    built->color = color;
    InvalidateRect(built->hwnd, nullptr, TRUE);
    // The colour in words too, for people who cannot tell the colours apart.
    std::string tip = std::string(built->row->caption) + ": " + ColorName(color);
    if (!why.empty())
        tip += ", " + why;
    SetToolTip(name, tip);
    // An owner-drawn circle shows no text; its text is its name for screen readers.
    SetWindowTextW(built->hwnd, Widen(tip).c_str());
}

void BuiltWindow::SetPicture(std::string_view name, const RgbPicture& picture,
                             const std::string& shownName) {
    Built* built = Find(name);
    if (built == nullptr)
        return;
    built->preview = PixelsOf(picture);
    // A width of 0 means that there is nothing to draw. ClearPicture then replaces the preview,
    // its tooltip and its spoken text together.
    if (built->preview.width == 0) {
        ClearPicture(name, "No preview");
        return;
    }
    SetToolTip(name, shownName);
    // An owner-drawn preview shows no text; its text is its name for screen readers.
    SetWindowTextW(built->hwnd, Widen(shownName).c_str());
    InvalidateRect(built->hwnd, nullptr, TRUE);
}

void BuiltWindow::ClearPicture(std::string_view name, const std::string& text) {
    Built* built = Find(name);
    if (built == nullptr)
        return;
    built->preview = PreviewPixels{};
    built->preview.text = Widen(text);
    std::string spoken = text;
    // A screen reader gets one line: "No preview\nfile is empty" becomes "No preview: file is
    // empty", while the drawn text keeps its break. The replacement holds no line break, so
    // searching on from the same place comes to an end.
    for (std::size_t at = spoken.find('\n'); at != std::string::npos; at = spoken.find('\n', at))
        spoken.replace(at, 1, ": ");
    SetToolTip(name, "");
    SetWindowTextW(built->hwnd, Widen(spoken).c_str());
    InvalidateRect(built->hwnd, nullptr, TRUE);
}

// A preview area of 202 by 152 leaves room for 200 by 150. Neither side goes below 1, so a caller
// can divide by them; an unknown name gives an empty result.
DevicePixels BuiltWindow::PictureRoom(std::string_view name) const {
    const HWND preview = control(name);
    RECT area{};
    if (preview == nullptr || !GetClientRect(preview, &area))
        return {};
    // Inside its one-pixel frame.
    return {std::max<int>(1, area.right - area.left - 2),
            std::max<int>(1, area.bottom - area.top - 2)};
}

int BuiltWindow::SliderValue(std::string_view name) const {
    const HWND slider = control(name);
    return slider ? int(SendMessageW(slider, TBM_GETPOS, 0, 0)) : 0;
}

void BuiltWindow::SetSliderValue(std::string_view name, int value) {
    if (const HWND slider = control(name)) {
        SendMessageW(slider, TBM_SETPOS, TRUE, value);
        // Read back because the slider limits the value to its range: 500 on a slider that ends at
        // 100 is stored as 100. A later WM_HSCROLL with this same position is then not taken for a
        // move by the user.
        m_lastSlider = int(SendMessageW(slider, TBM_GETPOS, 0, 0));
    }
}

// --- Messages ---------------------------------------------------------------------------

LRESULT CALLBACK BuiltWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<BuiltWindow*>(create->lpCreateParams);
        // Messages sent during creation use m_hwnd before CreateWindowExW has returned it, so it
        // is set here.
        self->m_hwnd = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<BuiltWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Happens for messages that come before WM_NCCREATE and for those sent while the destructor
    // destroys the window.
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // This is the last message a window gets, so the link is cut before ClosedBySystem runs, and
    // the object is not touched afterwards. The default handling takes the handle from the
    // parameter, as m_hwnd is null by now.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        RemovePropW(window, kOurs);
        self->ClosedBySystem();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Message(message, wParam, lParam);
}

LRESULT BuiltWindow::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    // Once the window is ready, Handle sees each message first and can answer in place of
    // everything below.
    if (m_ready) {
        LRESULT result = 0;
        if (Handle(message, wParam, lParam, result))
            return result;
    }
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_VSCROLL:
            // lParam is null for the window's own scroll bar and otherwise names the control that
            // sent the message.
            if (lParam == 0 && m_scroll.Scrolled(m_hwnd, SB_VERT, wParam))
                PlaceControls();
            return 0;
        case WM_MOUSEWHEEL:
            if (m_scroll.Wheel(m_hwnd, GET_WHEEL_DELTA_WPARAM(wParam)))
                PlaceControls();
            return 0;
        case WM_HSCROLL:
            if (lParam == 0 && m_scroll.Scrolled(m_hwnd, SB_HORZ, wParam))
                PlaceControls();
            if (lParam != 0) {
                const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
                if (const Built* built = FindById(id)) {
                    const int value = int(SendMessageW(built->hwnd, TBM_GETPOS, 0, 0));
                    // A slider sends several messages for one position, for instance while
                    // dragging and again on release. Comparing with the last value reports each
                    // change once.
                    if (value != m_lastSlider) {
                        m_lastSlider = value;
                        if (m_ready)
                            SliderMoved(built->row->name, value);
                    }
                }
            }
            return 0;
        case WM_DRAWITEM:
            if (OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
                return TRUE;
            break;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->hwndFrom == m_tips && m_tips != nullptr &&
                header->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                // The tool's id is the list's window handle, as set up in AddToolTip, so it is
                // turned into a control id before the row is looked up.
                const Built* list = FindById(GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
                if (list != nullptr && list->row->kind == ControlKind::List)
                    info->lpszText = const_cast<wchar_t*>(ListTip(*list));
                return 0;
            }
            const Built* built = FindById(int(header->idFrom));
            if (built != nullptr && built->row->kind == ControlKind::List &&
                header->code == NM_CUSTOMDRAW)
                return OnListDraw(*built, lParam);
            break;
        }
        case WM_CTLCOLORSTATIC:
            // Read-only and disabled edit boxes send this message too, which is how a selectable
            // label gets the window's background and looks like a plain one.
            return reinterpret_cast<LRESULT>(
                OnStaticColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        case WM_SIZE:
            if (m_status != nullptr)
                SendMessageW(m_status, WM_SIZE, 0, 0);
            // A positive width shows that Layout has run; a WM_SIZE that comes earlier finds no
            // boxes to stretch.
            if (m_client.cx > 0)
                Stretch();
            break;
        case WM_DPICHANGED: {
            // Everything is laid out for the new DPI before the window is resized, because the
            // WM_SIZE that follows stretches the boxes stored here. SetIcons also relies on the
            // new m_dpi.
            Layout(HIWORD(wParam));
            SetIcons();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(m_hwnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_GETMINMAXINFO: {
            // A resizable window never gets smaller than its controls need.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            if (m_least.cx > 0) {
                const RECT outer = OuterRect(
                    RECT{0, 0, m_least.cx, m_least.cy}, DWORD(GetWindowLongPtrW(m_hwnd, GWL_STYLE)),
                    m_menu != nullptr, DWORD(GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE)), m_dpi);
                // ...unless the screen is smaller: then it scrolls.
                MONITORINFO monitor{};
                monitor.cbSize = sizeof monitor;
                GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
                const RECT& work = monitor.rcWork;
                // A layout that needs 700 pixels on a work area of 640 gets a limit of 640, so the
                // window can still be made to fit the screen.
                limits->ptMinTrackSize.x =
                    std::min<LONG>(outer.right - outer.left, work.right - work.left);
                limits->ptMinTrackSize.y =
                    std::min<LONG>(outer.bottom - outer.top, work.bottom - work.top);
            }
            return 0;
        }
        case WM_ACTIVATE:
            // The keyboard returns to where it was when the window is active again.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                // Focus outside this window's children is not remembered, so a later activation
                // cannot send the keyboard elsewhere.
                if (focus != nullptr && IsChild(m_hwnd, focus))
                    m_lastFocus = focus;
            } else {
                HWND target = m_lastFocus;
                // The remembered control may have been destroyed or disabled in the meantime; the
                // first tab stop takes its place.
                if (target == nullptr || !IsWindow(target) || !IsWindowEnabled(target))
                    target = GetNextDlgTabItem(m_hwnd, nullptr, FALSE);
                if (target != nullptr)
                    SetFocus(target);
            }
            // The default handling would put the focus on the window itself and undo the choice
            // made above.
            return 0;
        case WM_CLOSE:
            // Closing is a request: CloseAsked decides what happens, and returning 0 keeps the
            // system from destroying the window on its own.
            if (m_ready)
                CloseAsked();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

// True means that the key is used up. That includes the shortcut of a disabled control, which does
// nothing but is not passed on either.
bool BuiltWindow::OnShortcut(UINT key) {
    // With Alt held nothing matches. AltGr reports itself as Ctrl plus Alt, so characters typed
    // with it are not mistaken for Ctrl shortcuts.
    if (!m_ready || GetKeyState(VK_MENU) < 0)
        return false;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    for (const KeyShortcut& shortcut : m_design.shortcuts) {
        const ShortcutKey wanted = KeyOf(shortcut.keys);
        // Ctrl must match both ways: F5 does not answer to Ctrl+F5, nor the other way round. Shift
        // is not looked at.
        if (wanted.key != key || wanted.control != control)
            continue;
        const Built* built = Find(shortcut.control);
        if (built == nullptr)
            return false;
        // Like the click or the menu choice: nothing while it is disabled.
        const bool enabled =
            built->row->kind == ControlKind::MenuItem
                ? !(GetMenuState(m_menu, UINT(built->id), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))
                : IsWindowEnabled(built->hwnd) != FALSE;
        if (enabled)
            Command(built->row->name);
        return true;
    }
    return false;
}

void BuiltWindow::OnCommand(int id, int code) {
    if (!m_ready)
        return;
    if (id == IDOK || id == IDCANCEL) {
        // Enter and Escape, as the keyboard navigation reports them.
        const unsigned wanted = id == IDOK ? Look::Default : Look::Cancel;
        // The first button with the matching role takes the key, even when it is disabled. Escape
        // therefore does not close the window past a disabled cancel button; EscapeCloses is asked
        // just where no such button exists.
        for (const Built& built : m_controls)
            if (built.row->kind == ControlKind::Button && (built.row->look & wanted)) {
                if (IsWindowEnabled(built.hwnd))
                    Command(built.row->name);
                return;
            }
        if (id == IDCANCEL && EscapeCloses())
            CloseAsked();
        return;
    }
    const Built* built = FindById(id);
    if (built == nullptr)
        return;
    switch (built->row->kind) {
        case ControlKind::Button:
        case ControlKind::Option:
        case ControlKind::CheckBox:
            if (code == BN_CLICKED)
                Command(built->row->name);
            break;
        case ControlKind::MenuItem:
            Command(built->row->name);
            break;
        case ControlKind::TextBox:
            // EN_CHANGE also comes from SetText, which sets m_quiet around its change so that just
            // the user's edits pass.
            if (code == EN_CHANGE && !m_quiet)
                Edited(built->row->name);
            break;
        case ControlKind::Preview:
            if (code == STN_DBLCLK)
                DoubleClicked(built->row->name);
            break;
        default:
            break;
    }
}

// False means that the control was not drawn here, and Message leaves it to the default handling.
// The background is filled first because a circle does not cover its corners.
bool BuiltWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
    const Built* built = FindById(int(item.CtlID));
    if (built == nullptr)
        return false;
    const HDC dc = item.hDC;
    const RECT& area = item.rcItem;
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (built->row->kind == ControlKind::Line) {
        const HBRUSH line =
            CreateSolidBrush(ColorRef(built->row->color.value_or(Rgb{224, 224, 224})));
        FillRect(dc, &area, line);
        DeleteObject(line);
        return true;
    }
    if (built->row->kind == ControlKind::Preview) {
        DrawPreview(dc, area, built->preview, Font(built->row->font));
        return true;
    }
    if (built->row->kind != ControlKind::Circle)
        return false;
    // Unset is whatever the system gives menus as background.
    const std::optional<Rgb> fill = FillColor(built->color);
    DrawRoundCircle(dc, area, fill ? ColorRef(*fill) : GetSysColor(COLOR_MENU),
                    GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_BTNFACE));
    return true;
}

// A disabled control is grey whatever else applies. Among enabled ones a warning comes before the
// design's colour, which counts for labels alone, and the system's text colour is the rest.
HBRUSH BuiltWindow::OnStaticColor(HDC dc, HWND control) {
    const Built* built = FindById(GetDlgCtrlID(control));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    if (built != nullptr && m_warned.count(std::string(built->row->name)) &&
        IsWindowEnabled(control))
        SetTextColor(dc, RGB(0xb0, 0x00, 0x20));
    else if (built != nullptr && built->row->color && built->row->kind == ControlKind::Label &&
             IsWindowEnabled(control))
        SetTextColor(dc, ColorRef(*built->row->color));
    else
        SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // A system colour brush belongs to the system, so returning it on every paint leaves nothing
    // to delete.
    return GetSysColorBrush(COLOR_BTNFACE);
}

// --- Lists and progress bars ----------------------------------------------------------

void BuiltWindow::CreateListColumns(const Built& built) {
    SendMessageW(built.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    std::wstring headings = Widen(built.row->caption);
    int column = 0;
    // "Name|Size|Date" gives three columns, the first aligned left and the others right. The test
    // includes the end of the string, so "Name|" still gets a second, empty column and an empty
    // caption gets one. After the last heading `start` is one past the end, which stops the loop.
    for (std::size_t start = 0; start <= headings.size();) {
        std::size_t end = headings.find(L'|', start);
        if (end == std::wstring::npos)
            end = headings.size();
        std::wstring heading = headings.substr(start, end - start);
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_FMT;
        info.fmt = column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        info.pszText = heading.data();
        SendMessageW(built.hwnd, LVM_INSERTCOLUMNW, WPARAM(column++),
                     reinterpret_cast<LPARAM>(&info));
        start = end + 1;
    }
}

namespace {

// Around a list's text, and around a circle in a cell, at 96 dpi.
constexpr int kCellPadding = 12;
// Headings get 16 pixels in all: ListTextWidth already adds kCellPadding, so SizeListColumns adds
// the remaining 4.
constexpr int kHeadingPadding = 16;
constexpr int kCircleGap = 4;
constexpr int kCircleSize = 10;

// Splits exactly as CreateListColumns does, so that an index here is also the number of the column
// in the list.
std::vector<std::wstring> Headings(std::string_view caption) {
    std::vector<std::wstring> headings;
    const std::wstring all = Widen(caption);
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(L'|', start);
        if (end == std::wstring::npos)
            end = all.size();
        headings.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return headings;
}

}  // namespace

// At 96 dpi a text of 50 pixels needs 50 + 12 = 62, or 62 + (2 * 4 + 10) = 80 with a circle. The
// text is measured in the font already selected into `dc`, so the caller selects the list's font
// first.
int BuiltWindow::ListTextWidth(HDC dc, const std::wstring& text, bool circle) const {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    const int dpi = int(m_dpi);
    return size.cx + MulDiv(kCellPadding, dpi, 96) +
           (circle ? MulDiv(2 * kCircleGap + kCircleSize, dpi, 96) : 0);
}

// Every heading and number whole, the longer texts cut where the list has no
// room for them (the list view ends them with an ellipsis), the names given
// whatever is left.
void BuiltWindow::SizeListColumns(const Built& built, int width) {
    const std::vector<std::wstring> headings = Headings(built.row->caption);
    std::vector<ColumnNeed> needs(headings.size());
    const HDC dc = GetDC(built.hwnd);
    // The list is asked for the font it draws with, so the widths match what is shown. The
    // selection is undone before the context is released, and the font is not deleted, as the
    // cache owns it.
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(built.hwnd, WM_GETFONT, 0, 0)));
    for (std::size_t column = 0; column < headings.size(); ++column)
        needs[column].heading = ListTextWidth(dc, headings[column], false) +
                                MulDiv(kHeadingPadding - kCellPadding, int(m_dpi), 96);
    for (std::size_t row = 0; row < built.texts.size(); ++row)
        for (std::size_t column = 0; column < built.texts[row].size() && column < needs.size();
             ++column) {
            const std::wstring& text = built.texts[row][column];
            const bool circle = column < built.circles[row].size() &&
                                FillColor(built.circles[row][column]).has_value();
            // Numbers and other texts are kept as separate maxima for each column, because
            // FitColumns may cut texts but should leave numbers whole. A cell counts room for a
            // circle just if its colour has a fill, the same test that OnListDraw uses to draw
            // one.
            int& widest = ReadsAsNumber(Narrow(text)) ? needs[column].numbers : needs[column].texts;
            widest = std::max(widest, ListTextWidth(dc, text, circle));
        }
    SelectObject(dc, old);
    ReleaseDC(built.hwnd, dc);
    // The list's own scroll bar, where it shows, is not room for the columns.
    RECT client{};
    GetClientRect(built.hwnd, &client);
    // A list without a usable client width yet falls back to the width its caller passed.
    const std::vector<int> widths = FitColumns(needs, client.right > 0 ? client.right : width);
    for (std::size_t column = 0; column < widths.size(); ++column)
        SendMessageW(built.hwnd, LVM_SETCOLUMNWIDTH, WPARAM(column), widths[column]);
}

// Adds or removes rows at the end, then gives the four stored tables the same length, so index n
// means the same row in all of them and in the list. SetListRow accepts just rows that exist by
// then. The count must not be negative.
void BuiltWindow::SetListRowCount(std::string_view name, int count) {
    Built* built = Find(name);
    if (built == nullptr)
        return;
    int rows = int(SendMessageW(built->hwnd, LVM_GETITEMCOUNT, 0, 0));
    // Removing the last row each time leaves the indexes of the others unchanged.
    for (; rows > count; --rows)
        SendMessageW(built->hwnd, LVM_DELETEITEM, WPARAM(rows - 1), 0);
    for (; rows < count; ++rows) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = rows;
        item.pszText = const_cast<wchar_t*>(L"");
        SendMessageW(built->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    built->circles.resize(std::size_t(count));
    built->greyed.resize(std::size_t(count));
    built->texts.resize(std::size_t(count));
    built->tips.resize(std::size_t(count));
}

void BuiltWindow::SetListRow(std::string_view name, int index,
                             const std::vector<ListCellLook>& cells, bool greyed) {
    Built* built = Find(name);
    if (built == nullptr || index < 0 || std::size_t(index) >= built->circles.size())
        return;
    std::vector<IndicatorColor>& circles = built->circles[std::size_t(index)];
    circles.clear();
    std::vector<std::wstring>& texts = built->texts[std::size_t(index)];
    texts.clear();
    std::vector<std::wstring>& tips = built->tips[std::size_t(index)];
    tips.clear();
    const HWND header = reinterpret_cast<HWND>(SendMessageW(built->hwnd, LVM_GETHEADER, 0, 0));
    const int columns = int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    // The list's own header decides the number of cells. With three columns and two cells given
    // the third is blanked, so no text from earlier content remains; cells beyond the last column
    // are ignored.
    for (int column = 0; column < columns; ++column) {
        const ListCellLook cell =
            std::size_t(column) < cells.size() ? cells[std::size_t(column)] : ListCellLook{};
        // The item structure wants a writable buffer, so the text gets a string of its own,
        // separate from the copy stored for measuring.
        std::wstring text = Widen(cell.text);
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text.data();
        SendMessageW(built->hwnd, LVM_SETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
        circles.push_back(cell.color);
        texts.push_back(Widen(cell.text));
        tips.push_back(Widen(cell.tip));
    }
    built->greyed[std::size_t(index)] = greyed;
    RECT box{};
    GetWindowRect(built->hwnd, &box);
    // Fitted again after every row, since the new texts may be wider or narrower than those they
    // replace. The stored texts must be up to date first, as they are what is measured.
    SizeListColumns(*built, box.right - box.left);
    InvalidateRect(built->hwnd, nullptr, FALSE);
}

std::vector<int> BuiltWindow::SelectedListRows(std::string_view name) const {
    std::vector<int> rows;
    const HWND list = control(name);
    // Each search starts after the given row, and -1 starts at the top. With rows 1 and 4 selected
    // the calls return 1, 4 and then -1, so the result is in ascending order.
    for (int row = -1;;) {
        row = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED));
        if (row < 0)
            return rows;
        rows.push_back(row);
    }
}

void BuiltWindow::SetProgress(std::string_view name, int done, int total) {
    const HWND bar = control(name);
    // A total of 0 would make an empty range; it becomes 0 to 1, where 0 done shows an empty bar.
    SendMessageW(bar, PBM_SETRANGE32, 0, std::max(total, 1));
    SendMessageW(bar, PBM_SETPOS, WPARAM(done), 0);
}

// Greyed rows in the system's grey; a circle at the left of a cell that has one.
LRESULT BuiltWindow::OnListDraw(const Built& built, LPARAM customDraw) {
    NMLVCUSTOMDRAW& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(customDraw);
    // The list asks in stages, and each answer requests the next: the whole list asks for its
    // rows, a row for its cells, and a cell for a call after it is painted. Without one of these
    // answers the later stages do not come.
    const DWORD stage = draw.nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (stage == CDDS_ITEMPREPAINT)
        return CDRF_NOTIFYSUBITEMDRAW;
    const std::size_t row = draw.nmcd.dwItemSpec;
    // A row just inserted may be painted before SetListRowCount has enlarged the tables, so it
    // gets the default drawing until then.
    if (row >= built.circles.size())
        return CDRF_DODEFAULT;
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        // Set for each cell before it is painted. The circle has to wait for the stage after
        // painting, or the cell's own background would cover it.
        draw.clrText = GetSysColor(built.greyed[row] ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
        return CDRF_NOTIFYPOSTPAINT;
    }
    if (stage != (CDDS_ITEMPOSTPAINT | CDDS_SUBITEM))
        return CDRF_DODEFAULT;
    const std::size_t column = std::size_t(draw.iSubItem);
    const std::vector<IndicatorColor>& circles = built.circles[row];
    const std::optional<Rgb> fill =
        column < circles.size() ? FillColor(circles[column]) : std::optional<Rgb>();
    if (!fill)
        return CDRF_DODEFAULT;
    RECT cell{};
    // The message reads its question from the rectangle, the column from `top` and the wanted part
    // from `left`, and then overwrites it with the cell's bounds.
    cell.top = int(column);
    cell.left = LVIR_BOUNDS;
    SendMessageW(built.hwnd, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    // In the room the column keeps for it left of the text.
    const int size = std::min<int>(cell.bottom - cell.top - 4, MulDiv(kCircleSize, int(m_dpi), 96));
    const int top = cell.top + (cell.bottom - cell.top - size) / 2;
    const int left = cell.left + MulDiv(kCircleGap, int(m_dpi), 96);
    const HBRUSH brush = CreateSolidBrush(ColorRef(*fill));
    const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    const HGDIOBJ oldBrush = SelectObject(draw.nmcd.hdc, brush);
    const HGDIOBJ oldPen = SelectObject(draw.nmcd.hdc, pen);
    Ellipse(draw.nmcd.hdc, left, top, left + size, top + size);
    // Both old objects are selected back before the new ones are deleted, since a pen or brush
    // must not be deleted while it is in use by a device context.
    SelectObject(draw.nmcd.hdc, oldPen);
    SelectObject(draw.nmcd.hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    return CDRF_DODEFAULT;
}

}  // namespace pixcinch::win32
