/*
 * Turns picture data or an existing file into an asset with a name, a path and a size. Data is
 * decoded, encoded again as PNG and passed to one shared step that picks the folder and writes the
 * file. An existing file is not decoded: it is either referred to where it lies or copied byte for
 * byte. Failure to decode travels as a null image, then as empty bytes, and ends as an asset of
 * size 0.
 */
#include "UI/Components/Zorvel/H5/wan_inline_image.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfDocument>
#include <QUrl>

#include "Infrastructure/Shell/app_folders.h"

namespace zorvel {

namespace {

constexpr char kFolder[] = "inlineImage";

// Both a null image and a failed save give empty bytes, so a PNG written in part is never passed
// on.
QByteArray encodePng(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

QImage pdfFirstPage(const QByteArray& data, double scale) {
    // Declared before the document, so it is destroyed after it: the document reads from this
    // buffer while it renders.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) return {};
    const QSizeF points = document.pagePointSize(0);
    // Page sizes are in points, 72 to the inch. At a scale of 2, a page of 612 by 792 points
    // becomes 1224 by 1584 pixels.
    const QSize pixels((points * scale).toSize());
    // Bounds the memory one page can ask for: at a scale of 2, a side may have at most 8192
    // points. A page without area is refused too.
    if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) return {};
    return document.render(0, pixels);
}

}  // namespace

WANInlineImage::Folders WANInlineImage::defaultFolders(const QString& bundleId) {
    return {biz::dataFolder(bundleId) + QLatin1Char('/') + QLatin1String(kFolder),
            biz::applicationTmpDir(bundleId) + QLatin1Char('/') + QLatin1String(kFolder)};
}

QString WANInlineImage::persistedName(const QByteArray& bytes, const QString& fileName) {
    // Sixteen hex digits are the first 8 bytes of the hash. "cat.png" is stored under 16 + 1 + 7 =
    // 24 characters, and the same bytes under the same name give the same path again.
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(hash) + QLatin1Char('_') + fileName;
}

std::shared_ptr<WANInlineImage> WANInlineImage::fromImage(const QByteArray& png, const QString& baseName,
                                                          bool persist, const Folders& folders) {
    auto image = std::shared_ptr<WANInlineImage>(new WANInlineImage);
    // The name is made safe before a path is built from it, so a separator in `baseName` cannot
    // lead out of the folder.
    image->fileName_ = WANWebKitFile::safeName(baseName) + QStringLiteral(".png");
    const QString folder = persist ? folders.persistent : folders.temporary;
    const QString stored = persist ? persistedName(png, image->fileName_) : image->fileName_;
    image->localPath_ = folder + QLatin1Char('/') + stored;
    image->size_ = static_cast<qint32>(png.size());
    // With no bytes there is no file, though the path is set; a size of 0 tells the caller so.
    if (!png.isEmpty()) WANWebKitFile::writePrivateFile(image->localPath_, png);
    return image;
}

std::shared_ptr<WANInlineImage> WANInlineImage::fromData(const QByteArray& data, const QString& baseName,
                                                         const QString&, bool persist, const Folders& folders) {
    // Decoding goes by the content, so a JPEG comes out as a PNG as well.
    return fromImage(encodePng(QImage::fromData(data)), baseName, persist, folders);
}

std::shared_ptr<WANInlineImage> WANInlineImage::fromPDFData(const QByteArray& data, const QString& baseName,
                                                            const QString&, bool persist, const Folders& folders) {
    QImage picture;
    // The leading bytes decide, not the extension argument.
    if (data.startsWith("%PDF")) {
        picture = pdfFirstPage(data, 2.0);
    } else {
        const QImage decoded = QImage::fromData(data);
        if (!decoded.isNull()) {
            // A picture of 300 by 200 becomes 600 by 400. Both sides double, so ignoring the
            // aspect ratio distorts nothing.
            picture = decoded.scaled(decoded.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    return fromImage(encodePng(picture), baseName, persist, folders);
}

std::shared_ptr<WANInlineImage> WANInlineImage::fromPath(const QString& path, bool persist, const Folders& folders) {
    auto image = std::shared_ptr<WANInlineImage>(new WANInlineImage);
    const QFileInfo info(path);
    image->localPath_ = path;
    image->size_ = info.exists() ? static_cast<qint32>(info.size()) : 0;
    image->fileName_ = info.fileName();
    if (!persist) return image;
    // A copy cut short at the limit would be a broken picture kept under a
    // size it does not have, so a larger file is refused whole. Reading one
    // byte past the limit also catches a file that grew since it was sized.
    if (info.size() > kMaxKeptBytes) return nullptr;
    QFile source(path);
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.read(kMaxKeptBytes + 1) : QByteArray();
    if (bytes.size() > kMaxKeptBytes) return nullptr;
    image->localPath_ = folders.persistent + QLatin1Char('/') + persistedName(bytes, image->fileName_);
    // A source that is empty or cannot be read writes nothing but still gives an asset, so a null
    // result means only "too large".
    if (!bytes.isEmpty()) WANWebKitFile::writePrivateFile(image->localPath_, bytes);
    return image;
}

// Full encoding keeps the address valid for any file name: a space becomes "%20".
QString WANInlineImage::localUrl() const { return QUrl::fromLocalFile(localPath_).toString(QUrl::FullyEncoded); }

// Read from disk at each call; a missing file and an empty one both give empty bytes.
QByteArray WANInlineImage::contentData() const {
    QFile file(localPath_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace zorvel
