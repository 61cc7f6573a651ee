// The tag chooser's panel: a table of a 1-point divider, the tag rows with
// their tick boxes and colour squares and, while a tag is being made, the
// row for its name; below it the create button and, once a tag was
// clicked, the remove-all and confirm buttons. Over the chooser's
// controller. GUI thread.
#pragma once

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include "UI/Mail/Session/tag_chooser.h"

class QLineEdit;

namespace mailsession {

// The table's rows over the tag list: the divider (when there are tags),
// the tags in the list's order, then the name row while editing. Every
// change of the tags or of the edit mode resets it, so the table reloads.
class TagChooserRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { Divider, Tag, Name };
    static constexpr int kDividerHeight = 1;

    explicit TagChooserRows(TagChooserController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    Kind kindOf(int row) const;
    // The tag row of the controller a table row shows; -1 for the others.
    int tagRowOf(int row) const { return kindOf(row) == Kind::Tag ? row - dividerRows() : -1; }
    int rowOfTag(int tagRow) const { return tagRow + dividerRows(); }
    int nameRow() const { return editing_ ? rowCount() - 1 : -1; }
    // Brings the rows up to the controller's tags and edit mode.
    void reload();

private:
    int dividerRows() const { return tagCount_ > 0 ? 1 : 0; }

    TagChooserController& controller_;
    int tagCount_ = 0;
    bool editing_ = false;
};

class TagChooserDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TagChooserDelegate(const TagChooserController& controller, const TagChooserRows& rows, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), controller_(controller), rows_(rows) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TagChooserController& controller_;
    const TagChooserRows& rows_;
};

// A flat button of the panel: its title in `r12Font`, left-aligned over a
// hover shade, or centred in white on a filled blue rounded rectangle.
class TagPanelButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { Plain, Filled };
    TagPanelButton(const QString& title, Look look, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Look look_;
    bool hovered_ = false;
};

class KVMMailTagSettingViewController : public QWidget {
    Q_OBJECT

public:
    explicit KVMMailTagSettingViewController(TagChooserController& controller, QWidget* parent = nullptr);

    QListView* tableView() const { return table_; }
    TagChooserRows* rows() const { return rows_; }
    QAbstractButton* createTagButton() const { return create_; }
    QAbstractButton* removeAllTagButton() const { return removeAll_; }
    QAbstractButton* commitButton() const { return commit_; }
    // The name row's field while the row is shown, else null.
    QLineEdit* tagNameTextField() const { return name_; }

protected:
    // The panel paints nothing of its own: the menu's background shows
    // through it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void layoutParts();
    void onClickRow(const QModelIndex& index);
    QWidget* makeNameRow();

    TagChooserController& controller_;
    TagChooserRows* rows_ = nullptr;
    QListView* table_ = nullptr;
    QWidget* separator2_ = nullptr;
    QWidget* commitArea_ = nullptr;
    TagPanelButton* create_ = nullptr;
    TagPanelButton* removeAll_ = nullptr;
    TagPanelButton* commit_ = nullptr;
    QPointer<QLineEdit> name_;
    // What was typed in the name row, kept across the table's reloads.
    QString typed_;
};

}  // namespace mailsession
