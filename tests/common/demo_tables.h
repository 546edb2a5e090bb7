// The demo's random tables built outside the program, for the tests and the
// benchmark of the tables. The builders draw from one random stream, so the
// order of the calls decides what every table holds: this is the order the
// loading screen runs them in (the texture and mesh loads between them draw
// nothing).
#pragma once

#include <cstdint>

#include "app/tables.h"

namespace testcommon {

// Every table, from the masks bootmask.raw (1024 x 512), boot.tga (24-bit,
// 1024 x 512 with its 18-byte header) and tessival.raw (1024 x 256).
inline void BuildDemoTables(DemoTables& t, const uint8_t* bootmask, const uint8_t* boot,
                            const uint8_t* tessival) {
    BuildMetaballTable(t);
    BuildCardPlacements(t);
    BuildBreakupPaths(t);
    BuildTriples(t);
    BuildBootPoints(t, bootmask, boot);
    BuildRebootPaths(t);
    BuildGreetingGrids(t);
    PadGreetingGrids(t);
    BuildRewindDots(t, tessival);
}

} // namespace testcommon
