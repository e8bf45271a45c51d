// Whether a local port has a listening server, and whose it is: the app cards'
// port monitor and start flow ask here instead of opening sockets of their
// own. The running program's (LoopbackPortProbe) connects to the loopback
// port and reads the kernel's socket tables; tests answer from a table.
#pragma once

class PortProbe {
public:
    enum class Holder {
        nobody,
        thisUser,
        // A listener of another account: this user's tools can neither see
        // its folder nor stop it.
        anotherUser,
    };

    virtual ~PortProbe() = default;

    // Whether a server accepts connections on the loopback port (IPv4, then
    // IPv6). Blocks for a short, bounded time; any thread may ask.
    virtual bool isListening(int port) const = 0;
    // Who holds the listener that isListening finds; nobody when it finds
    // none. Any thread may ask.
    virtual Holder holder(int port) const = 0;

    // A port number TCP can use: 1 to 65535.
    static bool isValidPort(long long port) { return port >= 1 && port <= 65535; }
};
