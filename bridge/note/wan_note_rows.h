// What the note rows offer beside their generated record wrappers
// (`WANNoteModel`, `WANMutableNoteModel`): the resource list as
// attachment records, readable and writable, and the notebook's folder row.
#pragma once

#include <QList>

#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_note_model.h"

namespace bridge::note_rows {

// One record per entry, in order; an empty entry stays in its place as a
// null record, so that positions match the stored list.
QList<WANAttachment> resources(const WANNoteModel& row);
// The records' rows in order; a null record is stored as an empty entry.
void setResources(WANMutableNoteModel& row, const QList<WANAttachment>& resources);
// The Folder row of the note's notebook, read on the row's database; null
// without a database or a folder.
WANFolder folder(const WANNoteModel& row);
// Points the row at `folder` (null: folderRID 0).
void setFolder(WANMutableNoteModel& row, const WANFolder& folder);

}  // namespace bridge::note_rows
