// The plotting library's header. It uses Qt's keywords (signals, slots, emit, foreach), which the
// program's build switches off (QT_NO_KEYWORDS); they are given their macro names for it alone.
#pragma once

#define signals Q_SIGNALS
#define slots Q_SLOTS
#define emit Q_EMIT
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef signals
#undef slots
#undef emit
#undef foreach
