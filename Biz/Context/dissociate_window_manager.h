#include "Infrastructure/Shell/dissociate_window_manager.h"  // moved below the screens
