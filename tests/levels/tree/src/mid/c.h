#pragma once

#include "low/b.h"
#include "mid_settings.h"
#include "side/d.h"
#include <side/d.h>
#include "other/e.h"
