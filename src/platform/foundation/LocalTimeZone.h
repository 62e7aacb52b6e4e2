// The process's local time zone, named once.
#pragma once

namespace nm {

// While TZ is unset, glibc reads the zone file again (a stat at least) on every conversion to or
// from local time, which Qt's local QDateTime makes for each date it builds. Naming the system's
// zone file in TZ, when the user named none, keeps the parsed zone for the life of the process; a
// zone changed while the app runs then applies from its next start. Call before any date work.
void pinLocalTimeZone();

} // namespace nm
