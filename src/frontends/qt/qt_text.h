#pragma once

// Texts cross into the core as UTF-8; the Qt front-end converts once, here.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace pixcinch {

inline QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline std::string U(const QString& text) {
    return text.toStdString();
}

inline QStringList Q(const std::vector<std::string>& utf8) {
    QStringList list;
    for (const std::string& text : utf8)
        list << Q(text);
    return list;
}

// A tool tip that shows `text` as it is: Qt guesses whether a tool tip is
// rich text, so a name such as "a <b>b</b>.jpg" would show in bold. Written
// out as rich text with nothing in it but the text, it shows literally and,
// like plain text, unwrapped.
inline QString PlainToolTip(const QString& text) {
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

inline std::vector<std::string> U(const QStringList& texts) {
    std::vector<std::string> list;
    for (const QString& text : texts)
        list.push_back(U(text));
    return list;
}

}  // namespace pixcinch
