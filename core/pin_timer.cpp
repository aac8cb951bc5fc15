/*
 * Implements TVPinTimer by stamping the start and the mark from the injected clock; IsTimeout
 * compares the whole seconds since the start strictly.
 */
#include "core/pin_timer.h"

#include "core/util.h"

TVPinTimer::TVPinTimer(const TVClock &clock) : m_clock(&clock) {}

void TVPinTimer::Start() { m_start = TVTimeStamp::Now(*m_clock); }

void TVPinTimer::Mark() { m_mark = TVTimeStamp::Now(*m_clock); }

bool TVPinTimer::IsTimeout(int seconds) const { return seconds < TVUtil::SecondsSince(m_start, *m_clock); }
