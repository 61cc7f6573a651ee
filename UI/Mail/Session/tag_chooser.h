// The tag chooser: a 208-point panel listing the account's tags with a tick
// box each. The user ticks and unticks tags, unticks everything, creates a
// tag in place, and confirms; the panel then hands the ticked tag values
// (those the target had first, in their order, then the newly ticked) to
// its owner, which applies them. Creating a tag goes to the core at once.
// The controller holds the decisions and the sizes; the panel's widget
// (tag_chooser_view.h) draws. GUI thread.
#pragma once

#include <QObject>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>

#include "UI/Mail/Session/folder_sidebar_core.h"
#include "bridge/records/wan_tag.h"

namespace bridge {
class ACDItemModel;
}

namespace mailsession {

class TagChooserController : public QObject {
    Q_OBJECT

public:
    static constexpr int kWidth = 208;
    static constexpr int kRowHeight = 28;

    explicit TagChooserController(FolderSidebarCore& core, QObject* parent = nullptr);
    ~TagChooserController() override;

    // The tags the target carries; they start ticked. Before `load`.
    void setOriginTagValues(const QStringList& values);
    const QStringList& selectedTagValues() const { return selected_; }
    bool isEditMode() const { return editMode_; }
    bool commitAreaShown() const { return commitShown_; }

    // The owner's answers: the size the panel needs, and the confirmed list.
    std::function<void(QSize)> neededSizeChanged;
    std::function<void(const QStringList&)> onCommit;

    // Shows the account's tags; 0.3 seconds later asks for the first size.
    void load();
    bridge::ACDItemModel* tags() const { return tags_.get(); }
    int tagCount() const;
    // The tag count the table's height is set for: fixed when the first
    // size is asked for, so later tags scroll inside the size given.
    int sizedTagCount() const { return sizedTagCount_ >= 0 ? sizedTagCount_ : tagCount(); }
    WANTag tagAt(int row) const;
    bool isTicked(const WANTag& tag) const { return !tag.isNull() && selected_.contains(tag.tagValue()); }

    // The table's rows for `tagCount` tags: the divider and the tags.
    static int tableRows(int tagCount);
    // Tag rows shown without scrolling for `tagCount` tags: 2 to 5.
    static int visibleRows(int tagCount);
    static int tableHeight(int tagCount);
    static QSize firstSize(int tagCount);
    static QSize commitSize(int tagCount);

    // A click on a tag row ticks or unticks it and shows the commit area.
    void clickTag(int row);
    void removeAllTags();
    void commit();
    void createTag();
    void onCreateTag(const QString& name);
    void cancelCreateTag();

signals:
    void changed();
    // The panel should scroll its list so that tag row `row` is visible.
    void scrollToTagRequested(int row);

private:
    void showCommitArea();

    FolderSidebarCore& core_;
    std::unique_ptr<bridge::ACDItemModel> tags_;
    QStringList origin_;
    QStringList selected_;
    int sizedTagCount_ = -1;
    bool editMode_ = false;
    bool commitShown_ = false;
};

}  // namespace mailsession
