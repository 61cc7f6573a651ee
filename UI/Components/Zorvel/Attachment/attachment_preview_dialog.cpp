/*
 * Shows one item of a list at a time, building a fresh widget for it at every step. setItems() and
 * the arrow keys choose the index, then showCurrent() asks kindOf() for the kind and has the
 * matching builder make the content. The builders read what they need before they return, so no
 * file or document stays open behind the widget. The scroll area owns the content and deletes the
 * previous widget when it is given the next.
 */
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/Attachment/attachment_type_icon.h"

namespace kvm::attachment {

namespace {

constexpr qint64 kTextLimit = 1 << 20;  // the first MiB of a text file
constexpr int kPdfPageLimit = 30;
constexpr int kContentWidth = 760;

QWidget* imageView(const QString& path) {
    QImageReader reader(path);
    // Has to be set before read(), which then applies the orientation stored in the file.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    // Only shrinks, keeping the proportions: 1520 by 1000 becomes 760 by 500, while a narrower
    // image keeps its size. An image that could not be read has width 0 and leaves the label
    // empty.
    if (image.width() > kContentWidth) image = image.scaledToWidth(kContentWidth, Qt::SmoothTransformation);
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

QWidget* pdfView(const QString& path) {
    // Can be a local because each page is rendered to a pixmap below, before the document goes out
    // of scope.
    QPdfDocument document;
    document.load(path);
    auto* pages = new QWidget;
    auto* layout = new QVBoxLayout(pages);
    layout->setSpacing(12);
    // A document that did not load has no pages, so the result is an empty column. Rendering
    // happens all at once on the GUI thread, and the limit bounds that time and the pixmaps'
    // memory.
    const int count = std::min(document.pageCount(), kPdfPageLimit);
    for (int page = 0; page < count; ++page) {
        const QSizeF points = document.pagePointSize(page);
        // Also keeps the division below from meeting a zero width.
        if (points.isEmpty()) continue;
        // The height follows the page's proportions: 612 by 792 points gives 760 by 983 pixels,
        // with the fraction cut off.
        const QSize size(kContentWidth, static_cast<int>(kContentWidth * points.height() / points.width()));
        auto* label = new QLabel;
        label->setPixmap(QPixmap::fromImage(document.render(page, size)));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    return pages;
}

QWidget* textView(const QString& path) {
    QFile file(path);
    QByteArray bytes;
    // A file that cannot be opened leaves the bytes empty, and the view is shown blank.
    if (file.open(QIODevice::ReadOnly)) bytes = file.read(kTextLimit);
    auto* text = new QPlainTextEdit;
    text->setReadOnly(true);
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    text->setPlainText(decode(bytes));
    return text;
}

QWidget* noPreview(const QString& fileName) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    auto* icon = new QLabel;
    // The icon comes from the shown name's suffix, not from the path on disk.
    icon->setPixmap(QPixmap::fromImage(attachmentTypeIcon(QFileInfo(fileName).suffix(), 96)));
    icon->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(fileName + u'\n' + kvm::localized(QStringLiteral("mail.attachment.preview.none")));
    text->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch();
    return box;
}

}  // namespace

AttachmentPreviewDialog::AttachmentPreviewDialog(QWidget* parent) : QDialog(parent) {
    // Closing only hides the dialog, so its owner can fill it and show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kContentWidth + 40, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    layout->addWidget(scroll_);
}

AttachmentPreviewDialog::Kind AttachmentPreviewDialog::kindOf(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.inherits(QStringLiteral("application/pdf"))) return Kind::Pdf;
    // An image type counts only if Qt has a reader that recognises the file. Otherwise it goes on
    // to the text test and may end as None.
    if (type.name().startsWith(QLatin1String("image/")) && !QImageReader::imageFormat(path).isEmpty()) {
        return Kind::Image;
    }
    if (type.inherits(QStringLiteral("text/plain"))) return Kind::Text;
    return Kind::None;
}

void AttachmentPreviewDialog::setItems(QList<Item> items, int index) {
    items_ = std::move(items);
    // With three items, index 7 becomes 2 and -1 becomes 0. The empty list is handled apart
    // because std::clamp needs an upper bound not below the lower one.
    index_ = items_.isEmpty() ? 0 : std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
    showCurrent();
}

void AttachmentPreviewDialog::showCurrent() {
    if (items_.isEmpty()) {
        kind_ = Kind::None;
        scroll_->setWidget(new QWidget);
        return;
    }
    const Item& item = items_[index_];
    setWindowTitle(item.fileName);
    kind_ = kindOf(item.path);
    switch (kind_) {
        case Kind::Image: scroll_->setWidget(imageView(item.path)); break;
        case Kind::Pdf: scroll_->setWidget(pdfView(item.path)); break;
        case Kind::Text: scroll_->setWidget(textView(item.path)); break;
        case Kind::None: scroll_->setWidget(noPreview(item.fileName)); break;
    }
}

void AttachmentPreviewDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Escape:
            close();
            return;
        // At either end of the list the arrow key is still consumed, without wrapping round or
        // rebuilding the content.
        case Qt::Key_Left:
            if (index_ > 0) {
                --index_;
                showCurrent();
            }
            return;
        case Qt::Key_Right:
            if (index_ + 1 < items_.size()) {
                ++index_;
                showCurrent();
            }
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace kvm::attachment
