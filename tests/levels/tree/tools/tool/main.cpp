#include "helper.h"
#include "high/f.h"
#include "low/b.h"
