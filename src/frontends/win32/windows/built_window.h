#pragma once

// A window built from its table: every row becomes a native control at its
// twips box, at the window's dots per inch, and is found again by its design
// name. It does for every Windows view what the presenters ask (texts,
// switches, focus, circles, the slider) and turns the controls' messages into
// the design names of what was clicked, typed or moved.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/rules/indicator.h"
#include "core/windows/controls.h"
#include "core/windows/window_view.h"
#include "frontends/win32/windows/preview_pixels.h"
#include "frontends/win32/windows/scrolled_client.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

class BuiltWindow {
public:
    // Creates the window, hidden, owned by `owner` (none for the main window).
    BuiltWindow(const WindowDesign& design, HWND owner);
    virtual ~BuiltWindow();
    BuiltWindow(const BuiltWindow&) = delete;
    BuiltWindow& operator=(const BuiltWindow&) = delete;

    HWND hwnd() const { return m_hwnd; }
    // The control of a row; the window itself for the window's own name.
    HWND control(std::string_view name) const;

    // The window's own name sets its title; a status line's name its text.
    void SetText(std::string_view name, const std::string& text);
    std::string Text(std::string_view name) const;
    void SetEnabled(std::string_view name, bool enabled);
    void FocusAndSelect(std::string_view name);
    void SetVisible(std::string_view name, bool visible);
    // An option button's state.
    bool IsChecked(std::string_view name) const;
    void SetChecked(std::string_view name, bool checked);
    // A label's text in the warning colour.
    void SetWarning(std::string_view name, bool warning);
    void SetToolTip(std::string_view name, const std::string& text);
    // A circle's fill; `why` goes with its colour name into its tool tip.
    void SetCircle(std::string_view name, IndicatorColor color, const std::string& why);
    int SliderValue(std::string_view name) const;
    // Sets the slider without a SliderMoved call.
    void SetSliderValue(std::string_view name, int value);

    // A list's rows: each cell's text and circle, and whether the row is greyed.
    struct ListCellLook {
        std::string text;
        IndicatorColor color = IndicatorColor::Unset;
        std::string tip;  // shown while the mouse rests on the cell
    };
    void SetListRowCount(std::string_view name, int count);
    void SetListRow(std::string_view name, int index, const std::vector<ListCellLook>& cells,
                    bool greyed);
    std::vector<int> SelectedListRows(std::string_view name) const;
    void SetProgress(std::string_view name, int done, int total);
    // A preview's pixels, under the name screen readers say, or a text in
    // their place; the room it has for them.
    void SetPicture(std::string_view name, const RgbPicture& picture, const std::string& shownName);
    void ClearPicture(std::string_view name, const std::string& text);
    DevicePixels PictureRoom(std::string_view name) const;

    // Shows the window, centred over its owner or on its monitor.
    void Show(int how = SW_SHOWNORMAL);
    // Shows the window over its owner, which takes no input meanwhile, and
    // returns once the window is closed.
    void RunModal();
    // Unloads the window.
    void Close();
    bool IsOpen() const { return m_hwnd != nullptr; }

    // Passes one message of the thread's loop on, letting the window of our
    // own it is for have its keyboard navigation (Tab, Enter, Escape, Alt and
    // a mnemonic) first.
    static void Dispatch(MSG& message);

protected:
    // A button was pressed or a menu item chosen.
    virtual void Command(std::string_view) {}
    // The user changed a text box's text.
    virtual void Edited(std::string_view) {}
    virtual void SliderMoved(std::string_view, int) {}
    // A preview was double-clicked.
    virtual void DoubleClicked(std::string_view) {}
    // The close box, or Escape where no button is the cancel button.
    virtual void CloseAsked() { Close(); }
    // Whether Escape without a cancel button closes the window.
    virtual bool EscapeCloses() const { return true; }
    // The window is gone (the main window ends the program here).
    virtual void Destroyed() {}
    // Messages the derived window handles itself; true when handled.
    virtual bool Handle(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

    const WindowDesign& design() const { return m_design; }
    unsigned dpi() const { return m_dpi; }

private:
    struct Built {
        const ControlDesign* row = nullptr;
        HWND hwnd = nullptr;
        int id = 0;
        IndicatorColor color = IndicatorColor::Unset;
        bool tipAdded = false;
        // A list's circles by row and column, and its greyed rows.
        std::vector<std::vector<IndicatorColor>> circles;
        std::vector<bool> greyed;
        // A list's texts by row and column, which its columns are sized for,
        // and its cells' tips.
        std::vector<std::vector<std::wstring>> texts;
        std::vector<std::vector<std::wstring>> tips;
        PreviewPixels preview;  // a preview's pixels or text
    };
    using FontKey = std::tuple<int, int, bool>;

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void CreateControl(Built& built, int index);
    void Layout(unsigned dpi);
    // Gives the stretching control what the client area has beyond the
    // laid-out size, or takes from it down to its least, and sets the bars.
    void Stretch();
    // Moves the controls to their laid-out boxes, less the scrolled offset.
    void PlaceControls();
    // The client area less the status line: where the controls show.
    RECT VisibleArea() const;
    // Scrolls the control with the keyboard's focus into sight.
    void RevealFocus();
    void FitLabels(std::vector<RECT>& boxes);
    // Laid out again when a label's new text no longer fits its box.
    void RefitLabel(const Built& built);
    // Alt and a label's mnemonic puts the keyboard in the label's buddy.
    bool OnMnemonic(WPARAM character);
    void CentreCirclesOnText(std::vector<RECT>& boxes);
    HFONT Font(const FontDesign& font);
    void ReleaseFonts();
    void SetIcons();
    const Built* Find(std::string_view name) const;
    Built* Find(std::string_view name);
    const Built* FindById(int id) const;
    void OnCommand(int id, int code);
    // A key of the design's shortcuts; true when it was one.
    bool OnShortcut(UINT key);
    static bool TextKeyOfEditBox(const MSG& message);
    bool OnDrawItem(const DRAWITEMSTRUCT& item);
    void CreateListColumns(const Built& built);
    void SizeListColumns(const Built& built, int width);
    // The pixels a cell or heading of a list needs for `text` in the font
    // selected into `dc`, with room for a circle where it has one.
    int ListTextWidth(HDC dc, const std::wstring& text, bool circle) const;
    // A list view's custom drawing, `customDraw` its NMLVCUSTOMDRAW.
    LRESULT OnListDraw(const Built& built, LPARAM customDraw);
    HBRUSH OnStaticColor(HDC dc, HWND control);
    void AddToolTip(Built& built, bool askEachTime = false);
    // The cell of a list under the mouse, and its tip: as the mouse moves
    // from cell to cell, the tip follows.
    POINT ListCellAtCursor(const Built& built) const;
    const wchar_t* ListTip(const Built& built);
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
    void ClosedBySystem();

    const WindowDesign& m_design;
    HWND m_owner;
    HWND m_hwnd = nullptr;
    HMENU m_menu = nullptr;
    HWND m_status = nullptr;
    HWND m_tips = nullptr;
    HWND m_lastFocus = nullptr;
    POINT m_tipCell{-1, -1};
    std::wstring m_tipText;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    std::vector<Built> m_controls;
    std::vector<RECT> m_laidOut;  // each control's box at the laid-out size
    std::vector<RECT> m_boxes;    // each control's box now, stretched, unscrolled
    ScrolledClient m_scroll;
    std::map<FontKey, HFONT> m_fonts;
    unsigned m_dpi = 96;
    SIZE m_client{};       // the laid-out size the controls need, the status line's height included
    SIZE m_least{};        // as small as the stretching control lets it be
    SIZE m_extra{};        // what the stretching control has been given beyond m_client
    bool m_ready = false;  // derived parts exist: events may be forwarded
    bool m_quiet = false;  // a text being set by the program, not typed
    bool m_stretching = false;
    bool m_modal = false;
    int m_lastSlider = -1;
    // Labels shown in the warning colour.
    std::set<std::string> m_warned;
};

}  // namespace pixcinch::win32
