#include "bridge/note/wan_note_rows.h"

#include "attachment.h"
#include "folder.h"
#include "gem/context.h"
#include "note_model.h"

namespace bridge::note_rows {

QList<WANAttachment> resources(const WANNoteModel& row) {
    QList<WANAttachment> out;
    if (!row.toCore()) return out;
    for (const auto& entry : row.toCore()->resourceList()) out.push_back(WANAttachment(entry));
    return out;
}

void setResources(WANMutableNoteModel& row, const QList<WANAttachment>& resources) {
    if (!row.toMutableCore()) return;
    std::vector<std::shared_ptr<wan::Attachment>> rows;
    rows.reserve(static_cast<size_t>(resources.size()));
    for (const auto& record : resources) rows.push_back(record.toCore());
    row.toMutableCore()->setResourceList(std::move(rows));
}

WANFolder folder(const WANNoteModel& row) {
    const auto& core = row.toCore();
    if (!core) return {};
    auto context = core->context();
    if (!context) return {};
    std::shared_ptr<wan::Folder> found;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        found = core->folder(connection);
    });
    return WANFolder(found);
}

void setFolder(WANMutableNoteModel& row, const WANFolder& folder) {
    if (!row.toMutableCore()) return;
    if (folder.toCore()) {
        row.toMutableCore()->setFolder(folder.toCore());
    } else {
        row.toMutableCore()->setFolderRID(0);
    }
}

}  // namespace bridge::note_rows
