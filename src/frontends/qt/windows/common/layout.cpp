/*
 * Makes labels and fonts for windows laid out in twips and finds room for text that came out
 * larger than designed. The growing steps change child geometry, and SizeClientArea reads that
 * geometry to fix the dialog's size, so it has to run after them.
 */
#include "frontends/qt/windows/common/layout.h"

#include <QDialog>

#include "frontends/qt/windows/common/twips.h"

namespace pixcinch::layout {
namespace {

// Room taken by the borders and title bar the designed outer sizes include.
constexpr int kFrameWidthTwips = 120;
constexpr int kFrameHeightTwips = 510;

}  // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* label = Place(new QLabel(caption, parent), name, geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps a caption that looks like markup from being interpreted as rich text by
    // QLabel.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont InterfaceFont(qreal pointSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans")});
    // The families are tried in order; the style hint guides Qt's choice when none of them is
    // installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont SerifFont(qreal pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    return font;
}

void GrowToFit(QLabel* label) {
    if (label->text().isEmpty())
        return;
    if (label->wordWrap()) {
        // The width stays as it is and only the height follows the wrapped text; a label that is
        // already tall enough is left alone.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            label->resize(label->width(), needed);
        return;
    }
    const QSize hint = label->sizeHint();
    // Taking the larger value on each axis means a label can grow here but not shrink below its
    // designed box.
    label->resize(std::max(label->width(), hint.width()), std::max(label->height(), hint.height()));
}

void MakeFixedDialog(QDialog* dialog) {
    // The window manager is asked for no minimise or maximise button; some
    // draw them anyway, but a fixed size leaves maximising nothing to do.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
}

void SizeClientArea(QDialog* dialog, QSize designedOuterTwips, int marginTwips) {
    QRect used;
    for (const QWidget* child :
         dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        used |= child->geometry();
    // QRect::right() is left + width - 1, hence the + 1. An outer width of 4800 twips leaves 4680,
    // or 312 pixels; a child whose last column is 319 with a 120 twip margin needs 320 + 8, so the
    // dialog becomes 328 wide.
    const int width = std::max(Px(designedOuterTwips.width() - kFrameWidthTwips),
                               used.right() + 1 + Px(marginTwips));
    const int height = std::max(Px(designedOuterTwips.height() - kFrameHeightTwips),
                                used.bottom() + 1 + Px(marginTwips));
    dialog->setFixedSize(width, height);
}

}  // namespace pixcinch::layout
