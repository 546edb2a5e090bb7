// Sockets over loopback: connect, send, line-wise receive, accepting several
// clients through select, the close callback, resolver and argument errors.
// Every test runs under an alarm, so a blocking call that never returns
// ends the test program instead of hanging it.

#include <arpa/inet.h>
#include <netdb.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/sys.h"

namespace {

// Each test gets a loopback server on port 0, so the system picks a free port, which is read back
// from `server_.port`.
class Net : public testing::Test {
  protected:
    void SetUp() override {
        // If a call blocks, SIGALRM's default action ends the process after 30 seconds; TearDown
        // cancels the alarm with alarm(0).
        alarm(30);
        ASSERT_EQ(SYS_SocketNew(&server_, "127.0.0.1", 0), 0);
        ASSERT_EQ(SYS_SocketListen(&server_), 0);
        ASSERT_GT(server_.port, 0);
    }
    void TearDown() override {
        SYS_SocketClose(&server_);
        alarm(0);
    }

    // A client record connected to the server.
    void Connect(SYS_Socket_t* client) {
        // A failed ASSERT here returns only from this helper, so the caller continues running.
        ASSERT_EQ(SYS_SocketNew(client, "127.0.0.1", server_.port), 0);
        ASSERT_EQ(SYS_SocketConnect(client), 0);
        ASSERT_EQ(client->connected, 1);
    }

    // Accepts and expects a newly accepted client.
    SYS_Socket_t* AcceptNew() {
        SYS_Socket_t* c = nullptr;
        EXPECT_EQ(SYS_SocketAccept(&server_, &c), 0);
        EXPECT_NE(c, nullptr);
        if (c) {
            EXPECT_EQ(c->new_client, 1);
        }
        return c;
    }

    // Accepted records are heap blocks from the library, so they are closed and then released with
    // SYS_MemFree.
    static void Release(SYS_Socket_t* c) {
        SYS_SocketClose(c);
        SYS_MemFree(&c);
    }

    SYS_Socket_t server_;
};

// True when the system itself resolves "localhost" to an IPv4 address. A
// minimal system (a fresh chroot without /etc/hosts) does not.
bool SystemResolvesLocalhost() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // Only IPv4 answers count, and the result list is freed as soon as it is known to exist.
    if (getaddrinfo("localhost", nullptr, &hints, &found) != 0) return false;
    freeaddrinfo(found);
    return true;
}

TEST(NetResolve, Localhost) {
    if (!SystemResolvesLocalhost())
        GTEST_SKIP() << "this system has no resolver entry for \"localhost\" (no /etc/hosts)";
    char* dotted = SYS_SocketResolve("localhost");
    ASSERT_NE(dotted, nullptr);
    EXPECT_STREQ(dotted, "127.0.0.1");
    SYS_MemFree(&dotted);
}

TEST(NetResolve, DottedAndMalformedNames) {
    // A dotted address needs no resolver at all.
    char* dotted = SYS_SocketResolve("127.0.0.1");
    ASSERT_NE(dotted, nullptr);
    EXPECT_STREQ(dotted, "127.0.0.1");
    SYS_MemFree(&dotted);

    // A malformed name that the resolver rejects without asking any server.
    EXPECT_EQ(SYS_SocketResolve("a..b"), nullptr);
    // The resolver rejects "a..b" with its own error code.
    EXPECT_EQ(errGetLastError(), 2012);

    SYS_Socket_t s;
    // SYS_SocketNew fails with a different code but still keeps a copy of the host name, which the
    // close then clears.
    EXPECT_EQ(SYS_SocketNew(&s, "a..b", 80), -1);
    EXPECT_EQ(errGetLastError(), 2004);
    ASSERT_NE(s.host, nullptr);
    EXPECT_STREQ(s.host, "a..b");
    SYS_SocketClose(&s);
    EXPECT_EQ(s.host, nullptr);
}

TEST_F(Net, SendAndReceiveLines) {
    std::thread peer([this] {
        SYS_Socket_t client;
        Connect(&client);
        // Three newline-terminated lines (one of them empty) and a tail with no newline.
        const char text[] = "hello\nworld\n\npartial";
        EXPECT_EQ(SYS_SocketSend(&client, text, (int)strlen(text)), 0);
        SYS_SocketClose(&client);
    });
    SYS_Socket_t* c = AcceptNew();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->host, "127.0.0.1");
    EXPECT_EQ(c->server, &server_);
    EXPECT_EQ(c->connected, 1);
    // Joining first is fine: the sent bytes stay readable after the peer closes.
    peer.join();

    char line[64];
    struct {
        int result;
        const char* text;
    } expected[] = {{6, "hello\n"}, {6, "world\n"}, {1, "\n"}, {7, "partial"}};
    for (auto& e : expected) {
        EXPECT_EQ(SYS_SocketFGets(c, line, sizeof(line)), e.result);
        EXPECT_STREQ(line, e.text);
    }
    // At end of stream the call returns -1 and leaves an empty string in the buffer.
    EXPECT_EQ(SYS_SocketFGets(c, line, sizeof(line)), -1);
    EXPECT_EQ(errGetLastError(), 2011);
    EXPECT_STREQ(line, "");
    Release(c);
}

TEST_F(Net, LineLongerThanTheBuffer) {
    std::thread peer([this] {
        SYS_Socket_t client;
        Connect(&client);
        SYS_SocketSend(&client, "abcdefgh\n", 9);
        SYS_SocketClose(&client);
    });
    SYS_Socket_t* c = AcceptNew();
    ASSERT_NE(c, nullptr);
    peer.join();
    char line[4];
    // A 4-byte buffer holds 3 characters plus the terminator, so "abcdefgh\n" arrives as "abc",
    // "def" and "gh\n".
    EXPECT_EQ(SYS_SocketFGets(c, line, sizeof(line)), 3);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(SYS_SocketFGets(c, line, sizeof(line)), 3);
    EXPECT_STREQ(line, "def");
    EXPECT_EQ(SYS_SocketFGets(c, line, sizeof(line)), 3);
    EXPECT_STREQ(line, "gh\n");
    // A size of 1 leaves no room for any character, so the call fails.
    EXPECT_EQ(SYS_SocketFGets(c, line, 1), -1);
    EXPECT_EQ(errGetLastError(), 2010);
    Release(c);
}

// A send larger than the socket buffers goes out whole.
TEST_F(Net, LargeSendArrivesWhole) {
    std::vector<char> data(4 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 7 + i / 4096);
    std::thread peer([&] {
        SYS_Socket_t client;
        Connect(&client);
        EXPECT_EQ(SYS_SocketSend(&client, data.data(), (int)data.size()), 0);
        SYS_SocketClose(&client);
    });
    SYS_Socket_t* c = AcceptNew();
    ASSERT_NE(c, nullptr);
    std::vector<char> got;
    char buffer[65536];
    int n;
    // The peer's 4 MiB send can only finish while this loop drains the socket, so the join comes
    // after it; a read of 0 marks the peer's close.
    while ((n = SYS_SocketRead(c, buffer, sizeof(buffer))) > 0)
        got.insert(got.end(), buffer, buffer + n);
    EXPECT_EQ(n, 0);
    peer.join();
    EXPECT_TRUE(got == data);
    Release(c);
}

// Several clients: each is accepted as new and enters the set; data from one
// of them is reported as that client; closing it calls the disconnect
// callback and takes it out of the set.
TEST_F(Net, AcceptSeveralClients) {
    // The callbacks must convert to plain function pointers, so they capture nothing and record
    // into static storage.
    static std::vector<std::string> closed;
    closed.clear();
    ASSERT_EQ(SYS_SocketSetDisconnectCB(&server_,
                                        [](SYS_Socket_t* s, int code) {
                                            EXPECT_EQ(code, 0);
                                            closed.push_back(s->host);
                                        }),
              0);

    SYS_Socket_t clients[3];
    SYS_Socket_t* accepted[3];
    for (int i = 0; i < 3; ++i) {
        Connect(&clients[i]);
        accepted[i] = AcceptNew();
        ASSERT_NE(accepted[i], nullptr);
        // The set holds the server's own socket plus every accepted client, so it grows to i + 2.
        EXPECT_EQ(server_.set_count, i + 2);
    }

    ASSERT_EQ(SYS_SocketSend(&clients[1], "ping\n", 5), 0);
    SYS_Socket_t* ready = nullptr;
    // With no new connection pending, accept reports the client that sent data as a new record
    // (new_client 0) that shares the accepted socket.
    ASSERT_EQ(SYS_SocketAccept(&server_, &ready), 0);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->new_client, 0);
    EXPECT_EQ(ready->socket, accepted[1]->socket);
    EXPECT_EQ(ready->server, &server_);
    char line[16];
    EXPECT_EQ(SYS_SocketFGets(ready, line, sizeof(line)), 5);
    EXPECT_STREQ(line, "ping\n");
    // Only the record is released, not closed, because its socket still belongs to accepted[1].
    SYS_MemFree(&ready);

    // A client that hangs up is reported as ready too; reading gives 0.
    SYS_SocketClose(&clients[2]);
    ASSERT_EQ(SYS_SocketAccept(&server_, &ready), 0);
    EXPECT_EQ(ready->socket, accepted[2]->socket);
    EXPECT_EQ(SYS_SocketRead(ready, line, sizeof(line)), 0);
    SYS_MemFree(&ready);

    // Closing the accepted side runs the disconnect callback once and shrinks the set from 4 to 3.
    Release(accepted[2]);
    EXPECT_EQ(server_.set_count, 3);
    EXPECT_EQ(closed, std::vector<std::string>{"127.0.0.1"});

    for (int i = 0; i < 2; ++i) {
        Release(accepted[i]);
        SYS_SocketClose(&clients[i]);
    }
    EXPECT_EQ(server_.set_count, 1);
    // Each of the three accepted records fires the callback once.
    EXPECT_EQ(closed.size(), 3u);
}

// The set holds 64 clients; the 65th is accepted but not watched.
TEST_F(Net, SixtyFifthClientIsNotAdded) {
    std::vector<SYS_Socket_t> clients(65);
    std::vector<SYS_Socket_t*> accepted;
    for (int i = 0; i < 65; ++i) {
        Connect(&clients[i]);
        SYS_Socket_t* c = AcceptNew();
        ASSERT_NE(c, nullptr);
        accepted.push_back(c);
        // The count stops at 65, which is the server plus 64 clients.
        EXPECT_EQ(server_.set_count, std::min(i + 2, 65));
    }
    int last = accepted.back()->socket;
    // The 65th client's socket must not appear anywhere in the watched set.
    for (int i = 0; i < server_.set_count; ++i)
        EXPECT_NE(server_.set[i], last);
    for (auto* c : accepted)
        Release(c);
    for (auto& c : clients)
        SYS_SocketClose(&c);
    EXPECT_EQ(server_.set_count, 1);
}

TEST_F(Net, ConnectRefused) {
    // A port that was just free: take one from the system and give it back.
    SYS_Socket_t probe;
    // Binds a system-chosen port and closes it again, so connecting to that port should be
    // refused.
    ASSERT_EQ(SYS_SocketNew(&probe, "127.0.0.1", 0), 0);
    ASSERT_EQ(SYS_SocketListen(&probe), 0);
    int port = probe.port;
    SYS_SocketClose(&probe);

    static std::string message;
    static int connected;
    message.clear();
    connected = 0;
    SYS_Socket_t client;
    ASSERT_EQ(SYS_SocketNew(&client, "127.0.0.1", port), 0);
    // Static variables again, because capture-less lambdas are passed as callbacks.
    SYS_SocketSetErrorCB(&client, [](SYS_Socket_t*, const char* m) { message = m; });
    SYS_SocketSetConnectCB(&client, [](SYS_Socket_t*) { ++connected; });
    EXPECT_EQ(SYS_SocketConnect(&client), -1);
    EXPECT_EQ(errGetLastError(), 2002);
    // rfind at position 0 tests that the message starts with "connect error: ".
    EXPECT_EQ(message.rfind("connect error: ", 0), 0u) << message;
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(client.connected, 0);

    // Sending on a record that never connected.
    EXPECT_EQ(SYS_SocketSend(&client, "x", 1), -1);
    EXPECT_EQ(errGetLastError(), 2000);
    SYS_SocketClose(&client);
}

TEST_F(Net, BindToAPortInUse) {
    SYS_Socket_t second;
    ASSERT_EQ(SYS_SocketNew(&second, "127.0.0.1", server_.port), 0);
    // Listening on the port the fixture's server already holds must fail.
    EXPECT_EQ(SYS_SocketListen(&second), -1);
    EXPECT_EQ(errGetLastError(), 2006);
    SYS_SocketClose(&second);
}

TEST_F(Net, CallbacksAroundConnectAndClose) {
    static std::vector<std::string> calls;
    calls.clear();
    SYS_Socket_t client;
    ASSERT_EQ(SYS_SocketNew(&client, "127.0.0.1", server_.port), 0);
    SYS_SocketSetConnectingCB(&client, [](SYS_Socket_t* s) {
        calls.push_back("connecting " + std::to_string(s->socket));
    });
    SYS_SocketSetConnectCB(&client, [](SYS_Socket_t* s) {
        calls.push_back("connect " + std::to_string(s->connected));
    });
    SYS_SocketSetDisconnectCB(&client, [](SYS_Socket_t*, int code) {
        calls.push_back("disconnect " + std::to_string(code));
    });
    ASSERT_EQ(SYS_SocketConnect(&client), 0);
    SYS_Socket_t* c = AcceptNew();
    SYS_SocketClose(&client);
    // The connecting callback runs before a socket exists (socket -1), the connect callback after
    // `connected` is set, and the close reports code 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"connecting -1", "connect 1", "disconnect 0"}));
    EXPECT_EQ(client.connected, 0);
    // Closing also clears the host copy.
    EXPECT_EQ(client.host, nullptr);
    Release(c);
}

TEST(NetArguments, NullAndEmpty) {
    SYS_Socket_t s;
    // A zeroed record with socket -1 is neither connected nor listening, which the accept and send
    // cases rely on.
    memset(&s, 0, sizeof(s));
    s.socket = -1;
    char buffer[8];
    SYS_Socket_t* out;
    struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"new without record", [&] { return SYS_SocketNew(nullptr, "127.0.0.1", 1); }},
        {"new without host", [&] { return SYS_SocketNew(&s, nullptr, 1); }},
        {"resolve null", [&] { return SYS_SocketResolve(nullptr) ? 0 : -1; }},
        {"connect null", [&] { return SYS_SocketConnect(nullptr); }},
        {"listen null", [&] { return SYS_SocketListen(nullptr); }},
        {"accept null server", [&] { return SYS_SocketAccept(nullptr, &out); }},
        {"accept into null", [&] { return SYS_SocketAccept(&s, nullptr); }},
        {"accept on a record that is not listening", [&] { return SYS_SocketAccept(&s, &out); }},
        {"send null record", [&] { return SYS_SocketSend(nullptr, "x", 1); }},
        {"send null data", [&] { return SYS_SocketSend(&s, nullptr, 1); }},
        {"send zero bytes", [&] { return SYS_SocketSend(&s, "x", 0); }},
        {"read null", [&] { return SYS_SocketRead(nullptr, buffer, 8); }},
        {"read null buffer", [&] { return SYS_SocketRead(&s, nullptr, 8); }},
        {"fgets null", [&] { return SYS_SocketFGets(nullptr, buffer, 8); }},
        {"fgets null buffer", [&] { return SYS_SocketFGets(&s, nullptr, 8); }},
        {"clear null", [&] { return SYS_SocketClear(nullptr); }},
        {"close null", [&] { return SYS_SocketClose(nullptr); }},
        {"connect callback on null",
         [&] { return SYS_SocketSetConnectCB(nullptr, [](SYS_Socket_t*) {}); }},
        {"null connect callback", [&] { return SYS_SocketSetConnectCB(&s, nullptr); }},
        {"null connecting callback", [&] { return SYS_SocketSetConnectingCB(&s, nullptr); }},
        {"null error callback", [&] { return SYS_SocketSetErrorCB(&s, nullptr); }},
        {"null disconnect callback", [&] { return SYS_SocketSetDisconnectCB(&s, nullptr); }},
        {"null read callback", [&] { return SYS_SocketSetReadCB(&s, nullptr); }},
    };
    for (auto& c : cases) {
        // Clearing first ensures the checked code comes from this call and not from an earlier
        // case.
        errClear();
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT) << c.what;
    }
}

} // namespace
