#include "core/lost_connection.h"

namespace {

thread_local int t_depth = 0;

}  // namespace

TVLostConnectionCleanup::TVLostConnectionCleanup() { ++t_depth; }

TVLostConnectionCleanup::~TVLostConnectionCleanup() { --t_depth; }

bool TVLostConnectionCleanup::IsActive() { return t_depth > 0; }
