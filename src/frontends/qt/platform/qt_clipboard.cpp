// The clipboard through Qt, for pictures: copied files as file:// URIs (and
// the form file managers paste), picture data as the bytes it is made of.
// Nothing here asks Qt for an image: that would decode the data in the
// window's process.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/qt_text.h"

namespace pixcinch {
namespace {

QByteArray Bytes(const std::string& bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The types read, the most useful first; the aliases some programs use last.
struct OfferedType {
    const char* mime;
    PastedType type;
};
constexpr OfferedType kOffered[] = {
    {"image/png", PastedType::Png},   {"image/jpeg", PastedType::Jpeg},
    {"image/webp", PastedType::Webp}, {"image/heic", PastedType::Heic},
    {"image/heif", PastedType::Heic}, {"image/avif", PastedType::Avif},
    {"image/jpg", PastedType::Jpeg},  {"image/bmp", PastedType::Bmp},
};

}  // namespace

Status QtClipboard::ClipboardSetPictures(const CopiedPictures& pictures) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray copied = "copy";
    for (const std::string& file : pictures.files) {
        urls.append(QUrl::fromLocalFile(Q(file)));
        copied += '\n' + urls.back().toEncoded();
    }
    if (!urls.isEmpty()) {
        data->setUrls(urls);
        data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    }
    if (!pictures.jpeg.empty())
        data->setData(QStringLiteral("image/jpeg"), Bytes(pictures.jpeg));
    if (!pictures.png.empty())
        data->setData(QStringLiteral("image/png"), Bytes(pictures.png));
    QGuiApplication::clipboard()->setMimeData(data);
    return Status::Ok();
}

ClipboardHolding QtClipboard::ClipboardRead() {
    ClipboardHolding holding;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return holding;
    // Copied files win: a file manager offers an icon's picture beside them.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            holding.files.push_back(U(url.toLocalFile()));
    }
    if (!holding.files.empty())
        return holding;
    const QStringList formats = data->formats();
    for (const OfferedType& offered : kOffered) {
        if (!formats.contains(QLatin1String(offered.mime)))
            continue;
        const QByteArray bytes = data->data(QLatin1String(offered.mime));
        if (bytes.isEmpty())
            continue;
        holding.type = offered.type;
        if (bytes.size() > kMaxPastedBytes)
            holding.tooLarge = true;
        else
            holding.bytes.assign(bytes.constData(), std::size_t(bytes.size()));
        return holding;
    }
    return holding;
}

}  // namespace pixcinch
