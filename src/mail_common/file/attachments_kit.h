// Installs the attachments and signatures kit into the mail-common kit's
// seams: the file module of object pool slot 10 (with the native download
// agents for protocol 0), the entities of "signature" items, each mail
// root's signature list and its avatar addresses; then installs the
// mail-common kit itself. Kits and the application call this instead of
// `InstallMailCommonKit`. Any thread; calling it again changes nothing.
#pragma once

namespace wan {

void InstallAttachmentsKit();

}  // namespace wan
