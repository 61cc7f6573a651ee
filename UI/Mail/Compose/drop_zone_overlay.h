// The drop zone laid over an editor while files are dragged over it from
// elsewhere: two areas, "attachment" and "big attachment", side by side in
// a dashed frame. The area under the pointer sets the kind of the files
// dropped; between the areas the last kind stays. A drop hands the local
// files of the drag to the editor view in order and removes the zone; a
// drop without files does nothing and is still accepted; the drag leaving
// removes the zone too.
//
// GUI thread.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

class QLabel;
class QMimeData;

namespace compose {

class ComposeEditorView;

// Where the two areas lie in a zone of a size, and which one a point is in
// (none between them).
struct DropZoneAreas {
    QRect normal;
    QRect big;
    static DropZoneAreas forSize(const QSize& size);
    // True for the big area, false for the normal one.
    std::optional<bool> bigAt(const QPoint& point) const;
};

// Whether a drag may show the zone: refused when its source is a widget of
// the editor's own window.
bool dropZoneAcceptsSource(const QObject* source, const QWidget* editor);

class DropZoneOverlay final : public QWidget {
    Q_OBJECT
public:
    DropZoneOverlay(ComposeEditorView& view, QWidget* parent);

    bool isBigAttachment() const;
    // The area texts as shown (tests read them).
    QString normalText() const;
    QString bigText() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void enter(bool big);
    void dismiss();

    ComposeEditorView& view_;
    QLabel* normalLabel_ = nullptr;
    QLabel* bigLabel_ = nullptr;
};

}  // namespace compose
