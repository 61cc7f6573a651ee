#include "Infrastructure/Shell/display_font_setting.h"  // moved below the screens
