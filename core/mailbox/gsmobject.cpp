/*
 * Stamps each mailbox object with the wall-clock time at construction.
 */
#include "core/mailbox/gsmobject.h"

#include "core/wall_clock.h"

TVGSMObject::TVGSMObject() : m_timeStamp(WallClock::Now()) {}
