/*
 * Serves the time from an installed clock, or the system's when none is.
 */
#include "Clock.h"

namespace platform {

namespace {
Clock* g_clock = nullptr;
}

QDateTime Clock::current() { return g_clock ? g_clock->now() : QDateTime::currentDateTime(); }

void Clock::setInstance(Clock* clock) { g_clock = clock; }

} // namespace platform
