// Display probe. The adapter description and video memory only ever feed the
// log and two options nothing decides on; X offers no portable way to ask a
// driver for its memory, so the probe reports that it did not run and the
// window manager answers null and 0.
#include "base/sys.h"
#include "wm/wm.h"

int ddInit(void) {
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm][ddraw]", "no display adapter probe on this platform.\n");
    return 1;
}

void ddDone(void) {}

int ddCheckVideoMemory(void) {
    return 0;
}

char* ddGetDriverName(void) {
    return SYS_StrDup("Unknown");
}
