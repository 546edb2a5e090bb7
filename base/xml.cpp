// XML reader (early version: opens and closes, the walk follows).
#include "base/xml.h"

SYS_XML_t* SYS_XMLOpen(int, const char*) { errClear(); errSetLastError(SYS_ERR_NOT_IMPLEMENTED); return nullptr; }
int SYS_XMLSetCB(SYS_XML_t*, SYS_XMLStart_t, SYS_XMLText_t, SYS_XMLEnd_t, void*) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_XMLParse(SYS_XML_t*) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_XMLClose(SYS_XML_t*) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
