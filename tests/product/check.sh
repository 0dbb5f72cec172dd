# Shared by the product's script tests: runs a command, keeps what it printed, and compares.
# Every check that fails is reported; the script's exit status says whether any did.

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run NAME COMMAND...: stdout in $out, stderr in $err, exit status in $status.
run() {
    local name=$1
    shift
    # A name of its own, so the command still sees the caller's variables.
    local capture_dir
    capture_dir=$(mktemp -d)
    set +e
    "$@" >"$capture_dir/out" 2>"$capture_dir/err"
    status=$?
    set -e
    out=$(cat "$capture_dir/out")
    err=$(cat "$capture_dir/err")
    rm -rf "$capture_dir"
    current=$name
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "$current: exit status $status, expected $1 (stderr: $err)"
}

expect_out() {
    [ "$out" == "$1" ] || fail "$current: stdout differs"$'\n'"--- got:"$'\n'"$out"$'\n'"--- expected:"$'\n'"$1"
}

expect_err() {
    [ "$err" == "$1" ] || fail "$current: stderr differs"$'\n'"--- got:"$'\n'"$err"$'\n'"--- expected:"$'\n'"$1"
}

# expect_out_line LINE: stdout holds exactly this line.
expect_out_line() {
    grep -qxF -- "$1" <<<"$out" || fail "$current: no stdout line '$1' in:"$'\n'"$out"
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
