// The shell's version check over the system module: the service's version
// record for the active user's address, as the update check's answer.
#pragma once

#include <QObject>

#include "Biz/Layer/update_check.h"

namespace biz {

// Answers on the GUI thread while `receiver` lives; a failure answers its
// message as the error.
UpdateCheck::Ask systemModuleVersionCheck(QObject* receiver);

}  // namespace biz
