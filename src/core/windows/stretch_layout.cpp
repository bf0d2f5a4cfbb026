/*
 * Works out, from designed boxes and measured texts alone, how controls follow a resized window
 * and how a list's columns share its width. The functions keep no state; FollowOf and LeastStretch
 * both look up the window's stretching control and answer with nothing when there is none.
 */
#include "core/windows/stretch_layout.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace pixcinch {

namespace {

// Edges within this many twips are taken as designed to line up.
constexpr int kAligned = 30;

// Kinds that shift instead of widening when they end level with the stretching control.
bool MovesAlong(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::Slider ||
           kind == ControlKind::TextBox || kind == ControlKind::Circle ||
           kind == ControlKind::Picture;
}

bool Placed(ControlKind kind) {
    return kind != ControlKind::Menu && kind != ControlKind::MenuItem &&
           kind != ControlKind::StatusText;
}

}  // namespace

Follow FollowOf(const WindowDesign& window, const ControlDesign& row) {
    const ControlDesign* stretch = FindControl(window, window.stretch.control);
    if (!stretch || !Placed(row.kind))
        return {};
    // Compared by address, so the row must be the table's own entry, not a copy.
    if (&row == stretch)
        return {false, false, true, true};
    const TwipsBox& s = stretch->box;
    const TwipsBox& b = row.box;
    Follow follow;
    follow.moveY = b.top >= s.top + s.height;
    follow.moveX = b.left >= s.left + s.width;
    // For a list 10080 wide at 120, the edge is 10200: a button at 8985, 1215 wide, ends there and
    // moves along, while a label ending there widens.
    const bool endsWith = std::abs(b.left + b.width - (s.left + s.width)) <= kAligned;
    if (follow.moveY && endsWith) {
        if (MovesAlong(row.kind))
            follow.moveX = true;
        else
            follow.growX = true;
    }
    return follow;
}

TwipsSize LeastStretch(const WindowDesign& window) {
    const ControlDesign* stretch = FindControl(window, window.stretch.control);
    if (!stretch)
        return {};
    // A height of 3600 with a minimum of 1200 gives -2400; a minimum above the designed size gives
    // 0, never a forced growth.
    return {std::min(0, window.stretch.minimum.width - stretch->box.width),
            std::min(0, window.stretch.minimum.height - stretch->box.height)};
}

std::vector<int> FitColumns(std::span<const ColumnNeed> needs, int room, int stretch) {
    std::vector<int> widths;
    std::vector<int> wanting;  // columns whose texts want more than their headings and numbers
    for (std::size_t i = 0; i < needs.size(); ++i) {
        widths.push_back(std::max(needs[i].heading, needs[i].numbers));
        if (needs[i].texts > widths.back())
            wanting.push_back(int(i));
    }
    // Negative when headings and numbers alone overflow the room; both steps below are then
    // skipped.
    int spare = room - std::accumulate(widths.begin(), widths.end(), 0);
    // Shared out evenly, a column that wants less than its share leaves the
    // rest to the others.
    std::sort(wanting.begin(), wanting.end(), [&](int a, int b) {
        return needs[std::size_t(a)].texts - widths[std::size_t(a)] <
               needs[std::size_t(b)].texts - widths[std::size_t(b)];
    });
    // With 100 spare and columns wanting 10 and 100 more, the first is offered 50 and takes 10,
    // and the second gets the remaining 90.
    for (std::size_t k = 0; k < wanting.size() && spare > 0; ++k) {
        const std::size_t i = std::size_t(wanting[k]);
        const int share = spare / int(wanting.size() - k);
        const int given = std::min(share, needs[i].texts - widths[i]);
        widths[i] += given;
        spare -= given;
    }
    // A negative index leaves the spare room unused.
    if (spare > 0 && stretch >= 0 && std::size_t(stretch) < widths.size())
        widths[std::size_t(stretch)] += spare;
    return widths;
}

bool ReadsAsNumber(std::string_view text) {
    constexpr std::string_view kEllipsis = "\u2026";
    if (text == kEllipsis)
        return true;
    // Longer than any count of bytes, however it is grouped: a sentence.
    if (text.empty() || text.size() > 32)
        return false;
    // Only ASCII letters rule a text out, so signs and the bytes of a non-ASCII grouping space
    // pass, but at least one digit is needed.
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return false;
    }
    return digit;
}

}  // namespace pixcinch
