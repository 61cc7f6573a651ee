/*
 * Holds the ticked tag values, the edit mode and the sizes of the tag panel, and answers the owner
 * through callbacks and the widget through signals. The owner sets the original tags and then
 * calls load. Clicks change the ticks, and the first one also asks for the larger size that holds
 * the commit area.
 */
#include "UI/Mail/Session/tag_chooser.h"

#include <QPointer>
#include <algorithm>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/mail/wan_mail_module.h"

namespace mailsession {

namespace {
constexpr qint64 kFirstSizeDelayMs = 300;
constexpr qint64 kScrollToNewTagDelayMs = 300;
}  // namespace

TagChooserController::TagChooserController(FolderSidebarCore& core, QObject* parent)
    : QObject(parent), core_(core), tags_(std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Flat)) {}

TagChooserController::~TagChooserController() = default;

void TagChooserController::setOriginTagValues(const QStringList& values) {
    origin_ = values;
    selected_.append(values);
    emit changed();
}

void TagChooserController::load() {
    editMode_ = false;
    auto mail = core_.mailModule();
    const auto account = core_.account();
    if (mail && account) {
        if (auto list = mail->getTagProxyModel(*account)) tags_->setSourceModel(list->sourceModel());
    }
    QPointer<TagChooserController> self(this);
    // The wait lets the tag model fill before its count is fixed for the table's height. If there
    // are still no tags by then, the size asked for is 208 by 120, with room for two rows.
    kvm::uiClock().schedule(kFirstSizeDelayMs, this, [self] {
        if (!self) return;
        self->sizedTagCount_ = self->tagCount();
        emit self->changed();
        if (self->neededSizeChanged) self->neededSizeChanged(firstSize(self->sizedTagCount_));
    });
    emit changed();
}

int TagChooserController::tagCount() const { return tags_->rowCount(); }

WANTag TagChooserController::tagAt(int row) const {
    const QVariant object = tags_->index(row, 0).data(bridge::ACDItemModel::ObjectRole);
    return object.metaType() == QMetaType::fromType<WANTag>() ? object.value<WANTag>() : WANTag();
}

int TagChooserController::tableRows(int tagCount) {
    // The table's rows are the tags and one divider before them.
    return tagCount > 0 ? tagCount + 1 : 0;
}

// The divider is taken off again before the limits apply: no tags give -1 and so 2 rows, 3 tags
// give 3, 9 tags give 5.
int TagChooserController::visibleRows(int tagCount) { return std::max(std::min(tableRows(tagCount) - 1, 5), 2); }

int TagChooserController::tableHeight(int tagCount) { return 5 + kRowHeight * visibleRows(tagCount); }

// The 24 is the table's own 5, the margins of 8 and 10 and a 1-point line; the 40 is the create
// button. Three tags need 84 + 64 = 148.
QSize TagChooserController::firstSize(int tagCount) { return QSize(kWidth, kRowHeight * visibleRows(tagCount) + 24 + 40); }

QSize TagChooserController::commitSize(int tagCount) { return firstSize(tagCount) + QSize(0, 44); }

void TagChooserController::clickTag(int row) {
    const WANTag tag = tagAt(row);
    if (tag.isNull()) return;
    if (selected_.contains(tag.tagValue())) {
        // Removes each copy of the value, since the original values are appended without a check
        // for duplicates.
        selected_.removeAll(tag.tagValue());
        qInfo("Deselect Tag %s", qUtf8Printable(tag.tagName()));
    } else {
        selected_.push_back(tag.tagValue());
        qInfo("Select Tag %s", qUtf8Printable(tag.tagName()));
    }
    showCommitArea();
    emit changed();
}

void TagChooserController::showCommitArea() {
    // Once shown, the area stays, so the user can still confirm after unticking everything.
    if (commitShown_) return;
    commitShown_ = true;
    if (neededSizeChanged) neededSizeChanged(commitSize(sizedTagCount()));
}

void TagChooserController::removeAllTags() {
    selected_.clear();
    emit changed();
}

void TagChooserController::commit() {
    if (onCommit) onCommit(selected_);
}

void TagChooserController::createTag() {
    editMode_ = true;
    emit changed();
}

void TagChooserController::onCreateTag(const QString& name) {
    // The name goes to the core as typed; the service picks the colour.
    // Once the service has made it, the list is moved to its last tag, where
    // a new tag is listed, after the tag list has had time to report it.
    QPointer<TagChooserController> self(this);
    core_.createTag(name, this, [self] {
        if (!self) return;
        kvm::uiClock().schedule(kScrollToNewTagDelayMs, self, [self] {
            if (self && self->tagCount() > 0) emit self->scrollToTagRequested(self->tagCount() - 1);
        });
    });
    // The name row closes at once, without waiting for the service's answer.
    editMode_ = false;
    emit changed();
}

void TagChooserController::cancelCreateTag() {
    editMode_ = false;
    emit changed();
}

}  // namespace mailsession
