#pragma once

// Placing controls where the windows were designed, in twips, and making room
// when this system's fonts need more than the design allowed.

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QStringList>

class QDialog;

namespace pixcinch::layout {

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry);

// The fonts the layouts were drawn with are rarely installed off Windows;
// try look-alikes of similar width before leaving the choice to the system.
QFont InterfaceFont(qreal pointSize, bool bold = false);
QFont SerifFont(qreal pointSize);

// A label whose text needs more room than designed grows: to the right when
// it is one line, downwards when it wraps.
void GrowToFit(QLabel* label);

// Fixed dialog borders, no minimise or maximise buttons.
void MakeFixedDialog(QDialog* dialog);

// The designed outer size assumed the thin borders and title bar of its
// day; the client area takes what is left of it, or more when the controls
// have grown past it.
void SizeClientArea(QDialog* dialog, QSize designedOuterTwips, int marginTwips);

}  // namespace pixcinch::layout
