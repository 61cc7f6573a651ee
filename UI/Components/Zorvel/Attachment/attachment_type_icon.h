// The picture of an attachment's file type, as the chips, the tiles and the
// preview show it: the named image of its kind, else one drawn here (a page
// with the type's label in the kind's colour), so that a type without a
// picture of its own still says what it is. GUI thread.
#pragma once

#include <QImage>
#include <QString>

namespace kvm::attachment {

// `size` pixels square, at the screen's pixel ratio.
QImage attachmentTypeIcon(const QString& extension, int size);

}  // namespace kvm::attachment
