// The cloud drive's interfaces are the drive kit's own.
#pragma once

#include "netdisk/zorvel_gen/cloud_file.h"
