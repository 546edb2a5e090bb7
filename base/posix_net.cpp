// Sockets (early version).
#include "base/net.h"
#include "base/mem.h"

int SYS_SocketStartup() { return 0; }
void SYS_SocketCleanup() {}
char* SYS_SocketResolve(const char*) { errClear(); errSetLastError(2012); return nullptr; }
int SYS_SocketNew(SYS_Socket_t*, const char*, int) { errClear(); errSetLastError(2004); return -1; }
int SYS_SocketSetConnectCB(SYS_Socket_t*, SYS_SocketConnect_t) { return -1; }
int SYS_SocketSetConnectingCB(SYS_Socket_t*, SYS_SocketConnecting_t) { return -1; }
int SYS_SocketSetErrorCB(SYS_Socket_t*, SYS_SocketError_t) { return -1; }
int SYS_SocketSetDisconnectCB(SYS_Socket_t*, SYS_SocketDisconnect_t) { return -1; }
int SYS_SocketSetReadCB(SYS_Socket_t*, SYS_SocketRead_t) { return -1; }
int SYS_SocketConnect(SYS_Socket_t*) { return -1; }
int SYS_SocketListen(SYS_Socket_t*) { return -1; }
int SYS_SocketAccept(SYS_Socket_t*, SYS_Socket_t**) { return -1; }
int SYS_SocketClear(SYS_Socket_t*) { return -1; }
int SYS_SocketClose(SYS_Socket_t*) { return -1; }
int SYS_SocketSend(SYS_Socket_t*, const void*, int) { return -1; }
int SYS_SocketRead(SYS_Socket_t*, void*, int) { return -1; }
int SYS_SocketFGets(SYS_Socket_t*, char*, int) { return -1; }
