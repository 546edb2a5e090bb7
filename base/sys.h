// The base library's whole public surface.
#pragma once

#include "base/mem.h"
#include "base/str.h"
#include "base/cfg.h"
#include "base/file.h"
#include "base/thread.h"
#include "base/xml.h"
#include "base/info.h"
#include "base/net.h"
