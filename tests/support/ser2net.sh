# ser2net, Debian's network serial server, in front of a printer's terminal on 127.0.0.1, for the
# script tests (sourced). tools/install-deps installs it.
. "$(dirname "${BASH_SOURCE[0]}")/loopback-port.sh"

ser2net_pid=
ser2net_url=

# start_ser2net DEVICE MODE BAUD DIR [PORT [TIMEOUT]]: ser2net on PORT of 127.0.0.1, or on a free
# one, in front of DEVICE, in rfc2217 or raw mode, the line starting at BAUD, closing a connection
# idle for TIMEOUT seconds when one is given; its configuration and output stay in DIR. Sets
# ser2net_pid and ser2net_url (rfc2217://127.0.0.1:PORT or socket://127.0.0.1:PORT). Returns 1,
# saying why on standard error, when it has not listened within ten seconds.
start_ser2net() {
    local device=$1 mode=$2 baud=$3 dir=$4 port=${5:-} timeout=${6:-0} accepter scheme
    case $mode in
        rfc2217) scheme=rfc2217 accepter="telnet(rfc2217),tcp(nodelay)" ;;
        raw) scheme=socket accepter="tcp(nodelay)" ;;
        *) echo "start_ser2net: '$mode' is neither rfc2217 nor raw" >&2; return 2 ;;
    esac
    [ -n "$port" ] || port=$(free_port)
    printf '%s\n' '%YAML 1.1' '---' 'connection: &printer' \
        "  accepter: $accepter,127.0.0.1,$port" \
        "  connector: serialdev,$device,${baud}n81,local" "  timeout: $timeout" '  options:' \
        '    kickolduser: false' '    chardelay: false' >"$dir/ser2net.yaml"
    /usr/sbin/ser2net -n -c "$dir/ser2net.yaml" >"$dir/ser2net.out" 2>&1 &
    ser2net_pid=$!
    local tries=100
    while ! is_listening "$port"; do
        tries=$((tries - 1))
        if [ "$tries" -eq 0 ] || ! kill -0 "$ser2net_pid" 2>/dev/null; then
            echo "ser2net did not listen on $port: $(cat "$dir/ser2net.out")" >&2
            return 1
        fi
        sleep 0.1
    done
    ser2net_url=$scheme://127.0.0.1:$port
}

# stop_ser2net [SIGNAL]: ends it (TERM unless another signal is named) and waits for it.
stop_ser2net() {
    if [ -n "$ser2net_pid" ]; then
        kill -"${1:-TERM}" "$ser2net_pid" 2>/dev/null || true
        wait "$ser2net_pid" 2>/dev/null || true
        ser2net_pid=
    fi
}
