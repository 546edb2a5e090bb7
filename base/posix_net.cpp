// Sockets: a thin TCP layer on BSD sockets (IPv4).
//
// A socket record describes one endpoint. SYS_SocketNew resolves the host
// and fills the address; a client then connects with SYS_SocketConnect, a
// server binds and listens with SYS_SocketListen and is served by
// SYS_SocketAccept, which waits in select over the server's set (its own
// descriptor plus at most 64 clients) and answers with a new record: either
// a newly accepted client (marked new and entered into the set while there
// is room) or the first client of the set with data or a hang-up waiting.
// Records from SYS_SocketAccept belong to the caller, who closes the
// connection with SYS_SocketClose and releases the record with SYS_MemFree;
// they carry the server's callbacks.
//
// Sending writes until every byte is out, without raising SIGPIPE when the
// peer has gone. SYS_SocketFGets reads one byte at a time up to and
// including a line feed and returns the number of bytes it stored; a line
// cut short by the peer closing comes back as it is, and the next call
// reports the closed connection.
//
// The connect, connecting, error and disconnect callbacks run on the calling
// thread; the read callback is only kept for the application.

#include "base/net.h"

#include "base/error.h"
#include "base/log.h"
#include "base/mem.h"
#include "base/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

enum {
    NET_SEND = 2000,
    NET_CREATE = 2001,
    NET_CONNECT = 2002,
    NET_RESOLVER = 2003,
    NET_HOST_NOT_FOUND = 2004,
    NET_BIND = 2006,
    NET_LISTEN = 2007,
    NET_ACCEPT = 2008,
    NET_RECEIVE = 2009,
    NET_NO_ROOM = 2010,
    NET_CLOSED = 2011,
    NET_RESOLVE = 2012,
};

#define NET_LOG(format, ...) SYS_LOG(SYS_DBG_LEVEL_INFO, "[netzwerk]", format, ##__VA_ARGS__)

const char* HostOf(const SYS_Socket_t* s) {
    return s && s->host ? s->host : "-";
}

// The first IPv4 address of host; 0, or the getaddrinfo error.
int Lookup(const char* host, struct in_addr* address) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    int rc = getaddrinfo(host, nullptr, &hints, &found);
    if (rc != 0) return rc;
    *address = ((struct sockaddr_in*)found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

bool IsHostNotFound(int rc) {
    return rc == EAI_NONAME
#ifdef EAI_NODATA
           || rc == EAI_NODATA
#endif
#ifdef EAI_ADDRFAMILY
           || rc == EAI_ADDRFAMILY
#endif
        ;
}

void ReportError(SYS_Socket_t* s, const char* message) {
    if (s->on_error) s->on_error(s, message);
}

// A new TCP descriptor for the record, or -1 after reporting error 2001.
int CreateSocket(SYS_Socket_t* s) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        int e = errno;
        NET_LOG("!!! socket creation error ( %d -> %s ).\n", e, strerror(e));
        char message[256];
        snprintf(message, sizeof(message), "socket: %s", strerror(e));
        NET_LOG("%s\n", message);
        ReportError(s, message);
        errSetLastError(NET_CREATE);
        return -1;
    }
    // select() cannot watch descriptors past its set size.
    if (fd >= FD_SETSIZE) {
        close(fd);
        NET_LOG("!!! socket creation error ( %d -> %s ).\n", EMFILE, strerror(EMFILE));
        ReportError(s, "socket: descriptor out of range for select");
        errSetLastError(NET_CREATE);
        return -1;
    }
    return fd;
}

// Removes one descriptor from a server's set.
void RemoveFromSet(SYS_Socket_t* server, int fd) {
    for (int i = 0; i < server->set_count; ++i) {
        if (server->set[i] != fd) continue;
        memmove(&server->set[i], &server->set[i + 1], (server->set_count - i - 1) * sizeof(int));
        --server->set_count;
        return;
    }
}

// A new record for a client descriptor of the server.
SYS_Socket_t* NewClientRecord(SYS_Socket_t* server, int fd, const struct sockaddr_in* peer) {
    SYS_Socket_t* c = (SYS_Socket_t*)SYS_MemGet(sizeof(SYS_Socket_t), " in: SYS_SocketAccept");
    if (!c) return nullptr;
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer->sin_addr, dotted, sizeof(dotted));
    c->host = SYS_StrDup(dotted);
    if (!c->host) {
        SYS_MemFree(&c);
        return nullptr;
    }
    c->socket = fd;
    c->port = ntohs(peer->sin_port);
    c->address = *peer;
    c->connected = 1;
    c->server = server;
    c->on_connect = server->on_connect;
    c->on_connecting = server->on_connecting;
    c->on_error = server->on_error;
    c->on_disconnect = server->on_disconnect;
    c->on_read = server->on_read;
    return c;
}

} // namespace

// The socket layer needs no process-wide start on this system.
int SYS_SocketStartup() {
    errClear();
    return 0;
}

void SYS_SocketCleanup() {}

// A tracked copy of the host's first IPv4 address in dotted form; null with
// 10 (null host) or 2012 (cannot be resolved).
char* SYS_SocketResolve(const char* host) {
    errClear();
    if (!host) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    struct in_addr address;
    if (Lookup(host, &address) != 0) {
        errSetLastError(NET_RESOLVE);
        return nullptr;
    }
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, dotted, sizeof(dotted));
    NET_LOG("resolve '%s' to '%s'\n", host, dotted);
    char* copy = SYS_StrDup(dotted);
    if (!copy) errSetLastError(SYS_ERR_MEMORY);
    return copy;
}

// Clears the record and fills host, port and address; 0, or -1 with 10,
// 2004 (host not found; the host copy stays in the record) or 2003.
int SYS_SocketNew(SYS_Socket_t* s, const char* host, int port) {
    errClear();
    if (!s || !host) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    memset(s, 0, sizeof(*s));
    s->socket = -1;
    s->host = SYS_StrDup(host);
    if (!s->host) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    s->port = port;
    struct in_addr address;
    int rc = Lookup(host, &address);
    if (rc != 0) {
        errSetLastError(IsHostNotFound(rc) ? NET_HOST_NOT_FOUND : NET_RESOLVER);
        return -1;
    }
    s->address.sin_family = AF_INET;
    s->address.sin_port = htons((unsigned short)port);
    s->address.sin_addr = address;
    NET_LOG("new socket: %s:%d\n", s->host, port);
    return 0;
}

#define SETTER(function, type, field)                                                              \
    int function(SYS_Socket_t* s, type cb) {                                                       \
        errClear();                                                                                \
        if (!s || !cb) {                                                                           \
            errSetLastError(SYS_ERR_ARGUMENT);                                                     \
            return -1;                                                                             \
        }                                                                                          \
        s->field = cb;                                                                             \
        return 0;                                                                                  \
    }

SETTER(SYS_SocketSetConnectCB, SYS_SocketConnect_t, on_connect)
SETTER(SYS_SocketSetConnectingCB, SYS_SocketConnecting_t, on_connecting)
SETTER(SYS_SocketSetErrorCB, SYS_SocketError_t, on_error)
SETTER(SYS_SocketSetDisconnectCB, SYS_SocketDisconnect_t, on_disconnect)
SETTER(SYS_SocketSetReadCB, SYS_SocketRead_t, on_read)

#undef SETTER

// Connects to the record's address; 0, or -1 with 10, 2001 or 2002.
int SYS_SocketConnect(SYS_Socket_t* s) {
    errClear();
    if (!s) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    NET_LOG("connect: %s:%d\n", HostOf(s), s->port);
    if (s->on_connecting) s->on_connecting(s);
    int fd = CreateSocket(s);
    if (fd < 0) return -1;
    int rc;
    do {
        rc = connect(fd, (struct sockaddr*)&s->address, sizeof(s->address));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int e = errno;
        close(fd);
        char message[256];
        snprintf(message, sizeof(message), "connect error: %s", strerror(e));
        NET_LOG("%s (%d)\n", message, e);
        ReportError(s, message);
        errSetLastError(NET_CONNECT);
        return -1;
    }
    s->socket = fd;
    s->connected = 1;
    if (s->on_connect) s->on_connect(s);
    return 0;
}

// Binds to the record's address and listens (backlog 8); 0, or -1 with 10,
// 2001, 2006 or 2007. Port 0 takes a free port, written back to the record.
int SYS_SocketListen(SYS_Socket_t* s) {
    errClear();
    if (!s) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (s->on_connecting) s->on_connecting(s);
    int fd = CreateSocket(s);
    if (fd < 0) return -1;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    if (bind(fd, (struct sockaddr*)&s->address, sizeof(s->address)) != 0) {
        NET_LOG("unable to bind to socket (%s)...\n", strerror(errno));
        close(fd);
        errSetLastError(NET_BIND);
        return -1;
    }
    if (listen(fd, 8) != 0) {
        NET_LOG("unable listen (%s)...\n", strerror(errno));
        close(fd);
        errSetLastError(NET_LISTEN);
        return -1;
    }
    socklen_t length = sizeof(s->address);
    getsockname(fd, (struct sockaddr*)&s->address, &length);
    s->port = ntohs(s->address.sin_port);
    s->socket = fd;
    s->listening = 1;
    s->set[0] = fd;
    s->set_count = 1;
    return 0;
}

// Waits until a socket of the server's set is ready and hands out a new
// record for it in *client; 0, or -1 with 10 or 2008.
int SYS_SocketAccept(SYS_Socket_t* server, SYS_Socket_t** client) {
    errClear();
    if (client) *client = nullptr;
    if (!server || !client || !server->listening || server->set_count < 1) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    fd_set ready;
    int rc;
    do {
        FD_ZERO(&ready);
        int top = -1;
        for (int i = 0; i < server->set_count; ++i) {
            FD_SET(server->set[i], &ready);
            if (server->set[i] > top) top = server->set[i];
        }
        rc = select(top + 1, &ready, nullptr, nullptr, nullptr);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        NET_LOG("select() error: %s\n", strerror(errno));
        errSetLastError(NET_ACCEPT);
        return -1;
    }

    if (FD_ISSET(server->socket, &ready)) {
        struct sockaddr_in peer;
        socklen_t length = sizeof(peer);
        int fd;
        do {
            fd = accept4(server->socket, (struct sockaddr*)&peer, &length, SOCK_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 && fd >= FD_SETSIZE) {
            close(fd);
            fd = -1;
            errno = EMFILE;
        }
        if (fd < 0) {
            NET_LOG("unable to accept new connection (%s)...\n", strerror(errno));
            errSetLastError(NET_ACCEPT);
            return -1;
        }
        SYS_Socket_t* c = NewClientRecord(server, fd, &peer);
        if (!c) {
            close(fd);
            errSetLastError(SYS_ERR_MEMORY);
            return -1;
        }
        NET_LOG("incoming connection from %s:%d (%d)\n", c->host, c->port, fd);
        if (server->set_count - 1 < SYS_SOCKET_MAX_CLIENTS) server->set[server->set_count++] = fd;
        c->new_client = 1;
        *client = c;
        return 0;
    }

    int lowest = -1;
    for (int i = 1; i < server->set_count; ++i)
        if (FD_ISSET(server->set[i], &ready) && (lowest < 0 || server->set[i] < lowest))
            lowest = server->set[i];
    if (lowest < 0) {
        NET_LOG("select() error: %s\n", "no socket of the set is ready");
        errSetLastError(NET_ACCEPT);
        return -1;
    }
    struct sockaddr_in peer;
    memset(&peer, 0, sizeof(peer));
    socklen_t length = sizeof(peer);
    getpeername(lowest, (struct sockaddr*)&peer, &length);
    SYS_Socket_t* c = NewClientRecord(server, lowest, &peer);
    if (!c) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    *client = c;
    return 0;
}

// Removes the socket from its server's set; 0, or -1 with 10.
int SYS_SocketClear(SYS_Socket_t* s) {
    errClear();
    if (!s) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (s->server && s->socket >= 0) RemoveFromSet(s->server, s->socket);
    return 0;
}

// Closes the connection (disconnect callback first) and releases the host
// copy; the record itself stays with its owner. 0, or -1 with 10.
int SYS_SocketClose(SYS_Socket_t* s) {
    errClear();
    if (!s) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (s->socket >= 0) {
        if (s->on_disconnect) s->on_disconnect(s, 0);
        SYS_SocketClear(s);
        NET_LOG("close: %s:%d\n", HostOf(s), s->port);
        shutdown(s->socket, SHUT_RDWR);
        close(s->socket);
        s->socket = -1;
    }
    SYS_MemFree(&s->host);
    s->connected = 0;
    s->listening = 0;
    s->set_count = 0;
    return 0;
}

// Sends every byte; 0, or -1 with 10 (nothing to send) or 2000.
int SYS_SocketSend(SYS_Socket_t* s, const void* data, int length) {
    errClear();
    if (!s || !data || length <= 0) {
        NET_LOG("%s : wrong parameter.\n", HostOf(s));
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (!s->connected || s->socket < 0) {
        errSetLastError(NET_SEND);
        return -1;
    }
    const char* p = (const char*)data;
    while (length > 0) {
        ssize_t sent = send(s->socket, p, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            NET_LOG("%s : sending error : %s\n", HostOf(s), strerror(errno));
            errSetLastError(NET_SEND);
            return -1;
        }
        p += sent;
        length -= (int)sent;
    }
    return 0;
}

// One receive: the byte count (0 when the peer has closed), or -1 with 10 or 2009.
int SYS_SocketRead(SYS_Socket_t* s, void* buffer, int size) {
    errClear();
    if (!s || !buffer || size <= 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    ssize_t got;
    do {
        got = recv(s->socket, buffer, size, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        NET_LOG("%s : receive error : %s\n", HostOf(s), strerror(errno));
        errSetLastError(NET_RECEIVE);
        return -1;
    }
    return (int)got;
}

// Receives one line (up to and including a line feed, at most size - 1
// bytes) and ends it with a NUL. Returns the number of bytes stored; a line
// cut short by the peer closing is returned as it is. -1 with 10, 2010 (no
// room for a byte and the NUL), 2011 (the peer closed before any byte) or
// 2009 (receive error; what arrived before it stays in the buffer).
int SYS_SocketFGets(SYS_Socket_t* s, char* buffer, int size) {
    errClear();
    if (!s || !buffer) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (size < 2) {
        if (size == 1) buffer[0] = 0;
        errSetLastError(NET_NO_ROOM);
        return -1;
    }
    int used = 0;
    buffer[0] = 0;
    while (used < size - 1) {
        char c;
        ssize_t got = recv(s->socket, &c, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            buffer[used] = 0;
            NET_LOG("%s : error in receving : %s\n", HostOf(s), strerror(errno));
            errSetLastError(NET_RECEIVE);
            return -1;
        }
        if (got == 0) {
            buffer[used] = 0;
            if (used > 0) return used;
            errSetLastError(NET_CLOSED);
            return -1;
        }
        buffer[used++] = c;
        if (c == '\n') break;
    }
    buffer[used] = 0;
    return used;
}
