#include "Infrastructure/Shell/ui_setting_center.h"  // moved below the screens
