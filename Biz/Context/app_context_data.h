#include "Infrastructure/Shell/app_context_data.h"  // moved below the screens
