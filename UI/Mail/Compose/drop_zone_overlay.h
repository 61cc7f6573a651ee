// The drop zone laid over an editor while files are dragged over it from
// elsewhere: two areas, "attachment" and "big attachment", side by side in
// a dashed frame, each with a paper-clip mark over its text; the area under
// the pointer shows a check mark instead. That area sets the kind of the files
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
    // The icon names of the areas' marks as shown.
    QString normalIconName() const { return normalIconName_; }
    QString bigIconName() const { return bigIconName_; }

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
    void showIcons(const QString& normal, const QString& big);

    ComposeEditorView& view_;
    QLabel* normalLabel_ = nullptr;
    QLabel* bigLabel_ = nullptr;
    QLabel* normalIcon_ = nullptr;
    QLabel* bigIcon_ = nullptr;
    QString normalIconName_;
    QString bigIconName_;
};

}  // namespace compose
