#pragma once
// A loopback port that nothing listens on right now: the kernel's pick for a socket bound to port 0,
// released again. 0 when the kernel refuses.
#include "tests/support/Sockets.h"

inline int UnusedLoopbackPort() {
    const SocketHandle fd = OpenSocket(AF_INET, SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = fd != NoSocket && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd != NoSocket) CloseSocket(fd);
    return ok ? ntohs(address.sin_port) : 0;
}
