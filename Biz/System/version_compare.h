#include "Infrastructure/Shell/version_compare.h"  // moved below the screens
