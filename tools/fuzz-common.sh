# Shared by tools/fuzz-smoke and tools/fuzz-long: the targets, their options and one bounded run.
fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build="$fuzz_root/build/fuzz"
fuzz_targets=(compile_document_fuzzer host_calls_fuzzer exchange_frame_fuzzer telnet_decoder_fuzzer
    journal_fuzzer)

build_fuzzers() {
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-2}"
}

# Options a target always runs with: its dictionary when it has one, a per-input time limit, and
# the sanitizers' reports kept whole.
fuzz_options() {
    local target=$1
    local options=(-timeout=25 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1)
    [ -f "$fuzz_root/fuzz/$target.dict" ] && options+=("-dict=$fuzz_root/fuzz/$target.dict")
    printf '%s\n' "${options[@]}"
}

# Replays every saved input of a target once; non-zero when any of them fails.
replay_inputs() {
    local target=$1
    local inputs=()
    local dir
    for dir in "$fuzz_root/fuzz/corpus/$target" "$fuzz_root/fuzz/regressions/$target"; do
        [ -d "$dir" ] || continue
        while IFS= read -r -d '' file; do inputs+=("$file"); done < <(find "$dir" -type f -print0)
    done
    [ ${#inputs[@]} -eq 0 ] && return 0
    echo "== $target: replaying ${#inputs[@]} saved inputs"
    "$fuzz_build/fuzz/$target" $(fuzz_options "$target") "${inputs[@]}" >"$fuzz_build/replay-$target.log" 2>&1 ||
        { tail -40 "$fuzz_build/replay-$target.log"; return 1; }
}

# Fuzzes a target for `seconds` from its seed corpus and its growing work corpus; findings go into
# build/fuzz/findings/<target>/ and one line per run into build/fuzz/runs.log.
fuzz_for() {
    local target=$1 seconds=$2
    local work="$fuzz_build/work/$target" findings="$fuzz_build/findings/$target"
    local log
    mkdir -p "$work" "$findings"
    log="$fuzz_build/run-$target-$(date +%Y%m%d-%H%M%S).log"
    echo "== $target: fuzzing for $seconds s (log: $log)"
    local before status=0 started=$SECONDS
    before=$(find "$findings" -type f | wc -l)
    "$fuzz_build/fuzz/$target" $(fuzz_options "$target") -max_total_time="$seconds" \
        -artifact_prefix="$findings/" "$work" "$fuzz_root/fuzz/corpus/$target" >"$log" 2>&1 ||
        status=$?
    local runs found
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(( $(find "$findings" -type f | wc -l) - before ))
    printf '%s\t%s\t%s s\t%s executions\t%s findings\texit %s\n' "$(date -Is)" "$target" \
        "$((SECONDS - started))" "${runs:-?}" "$found" "$status" >>"$fuzz_build/runs.log"
    if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
        grep -E 'FINDING|ERROR|SUMMARY|Test unit written' "$log" | head -20
        return 1
    fi
}
