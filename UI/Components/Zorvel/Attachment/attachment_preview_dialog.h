// The preview of attachments that are on disk: images, PDF documents
// (rendered by Qt PDF) and plain text inside the application; any other
// type shows its icon and name. Left and Right step through the items,
// Space and Escape close. Nothing in a previewed file is run or opened
// elsewhere. GUI thread.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace kvm::attachment {

class AttachmentPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    struct Item {
        QString path;
        QString fileName;
    };
    enum class Kind { Image, Pdf, Text, None };

    explicit AttachmentPreviewDialog(QWidget* parent);

    void setItems(QList<Item> items, int index);
    int currentIndex() const { return index_; }
    Kind currentKind() const { return kind_; }

    // How a file is previewed, from its content (its name only breaks ties).
    static Kind kindOf(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showCurrent();

    QList<Item> items_;
    int index_ = 0;
    Kind kind_ = Kind::None;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace kvm::attachment
