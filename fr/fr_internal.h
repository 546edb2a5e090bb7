// What the font module's two files share: the verbose flag read by ftInit
// and the handler table's entry type.
#pragma once

#include "fr/fr.h"

// One font handler of the fixed table.
typedef struct FtHandler_s {
    const char* name;
    int (*start)(void);
    int (*stop)(void);
    int (*add_face)(FtFace* face);
    FtRenderProc render;
} FtHandler;

// 1 when "debug-fr" was given at ftInit.
int fr_Verbose(void);

// The TTF handler's start and stop.
int FR_Init(void);
int FR_Done(void);

// Verbose module messages: "[fr]" from the source "FR", "[fr][ttf]" from
// "ttf".
#define FR_LOG(tag, source, format, ...)                                                           \
    do {                                                                                           \
        if (fr_Verbose())                                                                          \
            SYS_LOG_AS(SYS_DBG_LEVEL_INFO, tag, source, __func__, format, ##__VA_ARGS__);          \
    } while (0)
