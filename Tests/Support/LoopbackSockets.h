// What the small servers of the transfer tests share: listening on 127.0.0.1 only, and waiting in short steps so
// that a server notices when its test is done with it.

#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A listening socket on a port the system picks, given in port; -1 when there is none.
inline int sListenOnLoopback(unsigned short& port, int backlog)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if ((listener < 0) || (::bind(listener, (sockaddr*) &address, sizeof(address)) != 0) ||
            (::listen(listener, backlog) != 0) || (::getsockname(listener, (sockaddr*) &address, &length) != 0)) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);

    return listener;
}

// True when the descriptor is ready for the events; false on an error or once stopping is set.
inline bool sWaitFor(int descriptor, short events, const std::atomic<bool>& isStopping)
{
    while (!isStopping) {
        pollfd entry = {descriptor, events, 0};
        int result = ::poll(&entry, 1, 50);
        if (result > 0)
            return true;
        if ((result < 0) && (errno != EINTR))
            return false;
    }

    return false;
}
