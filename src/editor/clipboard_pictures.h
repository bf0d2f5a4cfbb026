#pragma once

// The editor's --png mode: a picture decoded here, under the lock-down, and
// written as the clipboard's picture data, a PNG (libpng) and a
// device-independent bitmap (a BITMAPINFOHEADER and bottom-up BGR rows, as
// Windows' CF_DIB holds them), so the window hands the system bytes it never
// had to decode.

#include <string>

namespace pixcinch::editor {

// Writes editor_protocol::kClipboardPng and kClipboardDib into `folder`,
// neither of which may exist yet; "ok", or "error: REASON" with nothing left
// behind.
std::string WriteClipboardPictures(const std::string& picture, const std::string& folder);

}  // namespace pixcinch::editor
