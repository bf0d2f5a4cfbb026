#pragma once

#include <QIcon>
#include <QImage>

namespace pixcinch {

// The bullseye: a wide red outer ring, a green ring and a blue ring around a
// black centre, on white, 32 by 32 in 16 colours. Drawn here rather than
// shipped as a binary so that it is reviewable and exact.
QImage ApplicationIconImage();
QIcon ApplicationIcon();

}  // namespace pixcinch
