#include "bridge/note/wan_note_rows.h"

#include "folder.h"
#include "note_model.h"

// The row functions are generated (wan_note_rows_ops.cpp, from
// wan_note_rows.proxy.json); here is the note's folder setter.

namespace bridge::note_rows {

void setFolder(WANMutableNoteModel& row, const WANFolder& folder) {
    if (!row.toMutableCore()) return;
    if (folder.toCore()) {
        row.toMutableCore()->setFolder(folder.toCore());
    } else {
        row.toMutableCore()->setFolderRID(0);
    }
}

}  // namespace bridge::note_rows
