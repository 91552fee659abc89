// The client's broadcast option as the socket holds it; -2 when it cannot be read.
#pragma once

#include <sys/socket.h>

#include "indy/IdUDPClient.h"

inline int BroadcastOption(const indy::TIdUDPClient& client) {
    int value = -2;
    socklen_t length = sizeof value;
    if (getsockopt(client.SocketHandle(), SOL_SOCKET, SO_BROADCAST, &value, &length) != 0)
        return -2;
    return value;
}
