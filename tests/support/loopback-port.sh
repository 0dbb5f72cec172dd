# TCP ports of 127.0.0.1 for script tests that start a server there (sourced).

# A port nothing on this machine uses now.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        # Listening or connected sockets on it show in the kernel's tables as :HEX.
        if ! grep -qi ":$(printf '%04X' "$port") " /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
            echo "$port"
            return
        fi
    done
}

# is_listening PORT: something listens on that port of 127.0.0.1, read from the kernel's table
# rather than by connecting, which would make a serial server open its device.
is_listening() {
    grep -qi "^ *[0-9]*: 0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp 2>/dev/null
}
