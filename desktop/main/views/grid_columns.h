#pragma once

#include "store/dbitemlist.h"

// The column sets of the main window's own grids (the message sets of the
// folder grid are the views' own, TVMessageDisplay).
namespace TVGridColumnSets {

// The search grid, and the folder grid while it shows the trash.
TVGridColumns SearchAndDeleted();
// The outbox queue page.
TVGridColumns OutboxQueue();
// The folder grid's received and sent sets.
TVGridColumns Received();
TVGridColumns Sent();

} // namespace TVGridColumnSets
