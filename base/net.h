// A thin TCP layer: client connect, a listening server that accepts clients
// with select over at most 64 sockets, send, receive, line-wise receive and
// five application callbacks.
#pragma once

#include <sys/select.h>
#include <netinet/in.h>

typedef struct SYS_Socket_s SYS_Socket_t;
typedef void (*SYS_SocketConnect_t)(SYS_Socket_t* socket);
typedef void (*SYS_SocketConnecting_t)(SYS_Socket_t* socket);
typedef void (*SYS_SocketError_t)(SYS_Socket_t* socket, const char* message);
typedef void (*SYS_SocketDisconnect_t)(SYS_Socket_t* socket, int code);
typedef void (*SYS_SocketRead_t)(SYS_Socket_t* socket, const char* data, int length);

enum { SYS_SOCKET_MAX_CLIENTS = 64 };

struct SYS_Socket_s {
    int socket; // descriptor, -1 when none
    char* host;
    int port;
    int connected;
    int new_client;
    struct sockaddr_in address;
    int listening;
    int set_count; // sockets in the set (the listener included)
    int set[SYS_SOCKET_MAX_CLIENTS + 1];
    SYS_SocketConnect_t on_connect;
    SYS_SocketConnecting_t on_connecting;
    SYS_SocketError_t on_error;
    SYS_SocketDisconnect_t on_disconnect;
    SYS_SocketRead_t on_read;
    SYS_Socket_t* server;
};

// Start and stop of the socket layer (SYS_BaseInit / SYS_BaseDone).
int SYS_SocketStartup();
void SYS_SocketCleanup();

char* SYS_SocketResolve(const char* host);
int SYS_SocketNew(SYS_Socket_t* socket, const char* host, int port);
int SYS_SocketSetConnectCB(SYS_Socket_t* socket, SYS_SocketConnect_t cb);
int SYS_SocketSetConnectingCB(SYS_Socket_t* socket, SYS_SocketConnecting_t cb);
int SYS_SocketSetErrorCB(SYS_Socket_t* socket, SYS_SocketError_t cb);
int SYS_SocketSetDisconnectCB(SYS_Socket_t* socket, SYS_SocketDisconnect_t cb);
int SYS_SocketSetReadCB(SYS_Socket_t* socket, SYS_SocketRead_t cb);
int SYS_SocketConnect(SYS_Socket_t* socket);
int SYS_SocketListen(SYS_Socket_t* socket);
int SYS_SocketAccept(SYS_Socket_t* server, SYS_Socket_t** client);
int SYS_SocketClear(SYS_Socket_t* socket);
int SYS_SocketClose(SYS_Socket_t* socket);
int SYS_SocketSend(SYS_Socket_t* socket, const void* data, int length);
int SYS_SocketRead(SYS_Socket_t* socket, void* buffer, int size);
int SYS_SocketFGets(SYS_Socket_t* socket, char* buffer, int size);
