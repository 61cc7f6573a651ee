#include "Infrastructure/Shell/notification_bus.h"  // moved below the screens
