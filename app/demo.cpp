// The demo's shared settings; see demo.h.
#include "app/demo.h"

DemoSettings g_demo;
