#pragma once
// The few socket calls the test fixtures make, on POSIX and on Windows (Winsock, set up once per process
// on first use): a socket handle type, closing, polling, sending without a signal on a closed peer.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

using SocketHandle = SOCKET;
inline constexpr SocketHandle NoSocket = INVALID_SOCKET;
inline constexpr int ShutdownBoth = SD_BOTH;
inline constexpr int SendNoSignal = 0;      // Winsock raises no signal
inline constexpr short PollPeerClosed = 0;  // WSAPoll reports a closed peer as POLLHUP
inline constexpr int PeekNoWait = MSG_PEEK; // called only once poll has said there is something to read

inline SocketHandle OpenSocket(int family, int type) {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started ? ::socket(family, type, 0) : NoSocket;
}
inline void CloseSocket(SocketHandle socket) { ::closesocket(socket); }
inline int PollSockets(pollfd* descriptors, unsigned long count, int timeoutMs) {
    return ::WSAPoll(descriptors, count, timeoutMs);
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using SocketHandle = int;
inline constexpr SocketHandle NoSocket = -1;
inline constexpr int ShutdownBoth = SHUT_RDWR;
inline constexpr int SendNoSignal = MSG_NOSIGNAL;
inline constexpr short PollPeerClosed = POLLRDHUP;
inline constexpr int PeekNoWait = MSG_PEEK | MSG_DONTWAIT;

inline SocketHandle OpenSocket(int family, int type) { return ::socket(family, type | SOCK_CLOEXEC, 0); }
inline void CloseSocket(SocketHandle socket) { ::close(socket); }
inline int PollSockets(pollfd* descriptors, unsigned long count, int timeoutMs) {
    return ::poll(descriptors, nfds_t(count), timeoutMs);
}
#endif
