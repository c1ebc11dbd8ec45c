#pragma once

#include <string>

#include "low/b.h"
#include "mid/c.h"
#include "mid_settings.h"
#include "../mid/c.h"
