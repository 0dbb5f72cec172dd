#pragma once

#include <cstring>

#include "platform/socket_system.h"

namespace quorin::platform {

// The server's address as connect() takes it. BSD sockets and Winsock share these structures, so
// each side includes its own socket headers first and fills the peer here. Returns the length
// of the address written into `peer`.
template <typename Storage>
size_t FillPeerAddress(const SocketAddress& address, Storage& peer) {
    if (address.isIpv6) {
        auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&peer);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(address.port);
        std::memcpy(&ipv6->sin6_addr, address.bytes.data(), sizeof(ipv6->sin6_addr));
        return sizeof(sockaddr_in6);
    }
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&peer);
    ipv4->sin_family = AF_INET;
    ipv4->sin_port = htons(address.port);
    std::memcpy(&ipv4->sin_addr, address.bytes.data(), sizeof(ipv4->sin_addr));
    return sizeof(sockaddr_in);
}

}  // namespace quorin::platform
