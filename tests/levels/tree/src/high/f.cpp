#include <QWidget>
#include FT_FREETYPE_H

#include "low/b.h"
#include "mid_settings.h"
#include "side/d.h"
  #  include "g.h"
