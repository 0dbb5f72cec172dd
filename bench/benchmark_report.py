#!/usr/bin/env python3
"""Writes BENCHMARKS.md from the results tools/run-benchmarks collected in build/bench/."""

import json
import os
import subprocess
import sys

results = sys.argv[1]
output = sys.argv[2]
fuzz_runs = sys.argv[3] if len(sys.argv) > 3 else ""


def load(name):
    with open(os.path.join(results, name), encoding="utf-8") as file:
        return json.load(file)


documents = load("documents.json")
link = load("link.json")
setting = load("setting.json")
with open(os.path.join(results, "memory.jsonl"), encoding="utf-8") as file:
    memory = [json.loads(line) for line in file if line.strip()]


def medians(report):
    """Median of each benchmark's repetitions, by its run name."""
    found = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = entry
    return found


def milliseconds(entry, key):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry[key] * scale


def microseconds(entry, key):
    return milliseconds(entry, key) * 1000


doc = medians(documents)
lnk = medians(link)
stg = medians(setting)
lines = []
out = lines.append

commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                        text=True, check=False).stdout.strip()
context = documents["context"]
out("# Benchmarks")
out("")
out("Figures of one run of `tools/run-benchmarks` (commit %s, %s). The machine: %d CPUs at "
    "%d MHz, load average %.2f when the run started, shared with other work, so single figures "
    "move by some 10–20 %% from run to run; ratios taken within one run move less. Times are "
    "medians of the repetitions; CPU time is the benchmark thread's own."
    % (commit, context["date"], context["num_cpus"], context["mhz_per_cpu"],
       context["load_avg"][0]))
out("")
out("Commands (each builds what it needs with the native preset):")
out("")
out("```sh")
out("tools/run-benchmarks                 # everything below, then rewrites this file")
out("build/native/bench/quorin_benchmarks --benchmark_repetitions=5 "
    "--benchmark_report_aggregates_only=true")
out("build/native/bench/quorin_link_benchmarks --benchmark_repetitions=3 "
    "--benchmark_report_aggregates_only=true")
out("build/native/bench/quorin_setting_benchmarks --benchmark_repetitions=3 "
    "--benchmark_report_aggregates_only=true")
out("build/native/bench/quorin-document-memory compile receipt:4194304")
out("build/native/bench/quorin-document-memory read receipt:4194304")
out("build/native/bench/quorin-document-memory read-libxml receipt:4194304")
out("```")
out("")

out("## Document compilation against the parser alone")
out("")
out("`CompileDocument` at 48 columns against two parsers reading the same UTF-16 text alone, every "
    "node and every attribute value (`bench/parser_walks.cpp`): expat's UTF-16 variant, the parser "
    "the Linux add-in uses, created as the add-in creates it but with no suspension and no copies; "
    "and libxml2's `xmlTextReader`, which the add-in used before, after a strict conversion to "
    "UTF-8 and with its reader options. Targets: compile time at most 1.2 × expat's, and below "
    "libxml2's reader's.")
out("")
out("The expat walk finds each value's length unit by unit, as a plain client of the parser "
    "would. The add-in finds it eight units at a time (`TerminatedLength`); so that none of the "
    "margin rests on that, the column "
    "\"Compile / expat, counting by blocks\" holds the compile against a walk that counts as the "
    "add-in does.")
out("")
out("The ratios come from `BM_CompileToReaderRatio`, which runs the four in turn within each "
    "iteration on the thread's CPU clock, so that load from elsewhere falls on all alike. Each "
    "runs once untimed right before its timed run, as a till's add-in compiles a receipt after "
    "many others. Without that, the order of the phases decided the largest row on a machine where "
    "a fresh page is dear (a virtual machine with software-virtualised paging, some 12 µs a page): "
    "libxml2's reader, last in the loop, ended with frees that glibc handed back to the system, so "
    "the compile after it wrote its job (about 3 MB of printed bytes and 0.6 MB of command "
    "entries for the largest receipt) into fresh pages, while expat, next, found the compile's "
    "freed pages ready, and the ratio read 2.3. The fault columns count the pages each timed run "
    "still faulted in. A compile into fresh memory, the first of a process, pays besides about "
    "one fault per 4 KB of its job. Times and ratios are of each one's best timed run within a "
    "repetition (load from elsewhere only ever adds time), as medians of the repetitions; the "
    "ratios of the mean runs stand beside them. The separate throughput benchmarks "
    "(`BM_CompileDocument`, `BM_ExpatAlone`, `BM_LibxmlReader`) follow.")
out("")
out("| Document | Units | Commands | Compile (CPU) | expat alone | libxml2 reader alone | "
    "Compile / expat | Target ≤ 1.2 | Compile / expat, counting by blocks | Compile / libxml2 "
    "| Target < 1 | Ratios of the mean runs (expat, by blocks, libxml2) "
    "| Page faults (compile, expat, libxml2) |")
out("|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---|---|---|")
samples = [("small_receipt", "till receipt (examples/receipt.xml)"),
           ("receipt_100k_units", "receipt, 100 K units"),
           ("largest_4194304_units", "receipt, 4,194,304 units")]
for name, label in samples:
    paired = next(entry for run, entry in doc.items()
                  if run.startswith("BM_CompileToReaderRatio/" + name))
    commands = doc["BM_CompileDocument/" + name]["commands"]
    out("| %s | %d | %d | %.3f ms | %.3f ms | %.3f ms | %.2f | %s | %.2f | %.2f | %s "
        "| %.2f, %.2f, %.2f | %.0f, %.0f, %.0f |"
        % (label, paired["units"], commands, paired["compile_best_ms"], paired["expat_best_ms"],
           paired["libxml_best_ms"], paired["ratio_expat"],
           "met" if paired["ratio_expat"] <= 1.2 else "missed", paired["ratio_expat_blocks"],
           paired["ratio_libxml"], "met" if paired["ratio_libxml"] < 1.0 else "missed",
           paired["ratio_expat_mean"], paired["ratio_expat_blocks_mean"],
           paired["ratio_libxml_mean"], paired["compile_faults"], paired["expat_faults"],
           paired["libxml_faults"]))
out("")
instructions = {}
instructions_file = os.path.join(results, "instructions.txt")
if os.path.exists(instructions_file):
    with open(instructions_file, encoding="utf-8") as file:
        for line in file:
            mode, _, count = line.partition(" ")
            if count.strip():
                instructions[mode] = int(count)
if "compile" in instructions and "read" in instructions:
    out("Instructions, which the machine's load does not move: a whole process that builds the "
        "largest receipt and compiles it executes %.1f M, one that builds it and reads it with "
        "expat alone %.1f M (`valgrind --tool=callgrind build/native/bench/quorin-document-memory "
        "compile|read receipt:4194304`); building the text is the same small share of both. "
        "Ratio %.3f."
        % (instructions["compile"] / 1e6, instructions["read"] / 1e6,
           instructions["compile"] / instructions["read"]))
    out("")
out("| Benchmark | Wall | CPU | Throughput (UTF-16 bytes) |")
out("|---|---:|---:|---:|")
for name, label in samples:
    for family in ("BM_CompileDocument", "BM_ExpatAlone", "BM_LibxmlReader"):
        entry = doc[family + "/" + name]
        out("| %s/%s | %.3f ms | %.3f ms | %.1f MB/s |"
            % (family, name, milliseconds(entry, "real_time"), milliseconds(entry, "cpu_time"),
               entry["bytes_per_second"] / 2**20))
out("")

out("## Hostile documents")
out("")
out("Each to its end: the job it compiles to or the one message it fails with "
    "(`BM_HostileDocument`); peak memory from `quorin-document-memory compile <name>`.")
out("")
out("| Document | Units | Time (wall) | Outcome | Peak growth |")
out("|---|---:|---:|---|---:|")
hostile_memory = {entry["sample"]: entry for entry in memory if entry["mode"] == "compile"}
for run_name, entry in doc.items():
    if not run_name.startswith("BM_HostileDocument/"):
        continue
    name = run_name.split("/", 1)[1]
    label = next((e.get("label", "") for e in documents["benchmarks"]
                  if e.get("run_name") == run_name and e.get("label")), "")
    grown = hostile_memory.get(name)
    out("| %s | %d | %.3f ms | %s | %s |"
        % (name.replace("_", " "), entry["units"], milliseconds(entry, "real_time"), label,
           "%.1f MB" % (grown["growth_kb"] / 1024) if grown else "–"))
out("")

out("## Memory against input size")
out("")
out("Peak resident size a process gains from the moment the text is built to the end of the "
    "work (getrusage, one process per row). Target: no benchmark's memory grows faster than its "
    "input.")
out("")
out("| Input | Units | UTF-16 text | Compile: growth | per unit | expat alone: growth | per unit "
    "| libxml2 reader alone: growth | per unit |")
out("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
sized = sorted({entry["units"] for entry in memory if entry["sample"].startswith("receipt:")})
per_unit = []
for units in sized:
    row = {entry["mode"]: entry for entry in memory
           if entry["sample"] == "receipt:%d" % units}
    compile_growth = row["compile"]["growth_kb"] * 1024
    read_growth = row["read"]["growth_kb"] * 1024
    libxml_growth = row["read-libxml"]["growth_kb"] * 1024
    per_unit.append(compile_growth / units)
    out("| receipt | %d | %.1f MB | %.1f MB | %.1f B | %.1f MB | %.1f B | %.1f MB | %.1f B |"
        % (units, units * 2 / 2**20, compile_growth / 2**20, compile_growth / units,
           read_growth / 2**20, read_growth / units, libxml_growth / 2**20,
           libxml_growth / units))
linear = all(later <= earlier * 1.1 for earlier, later in zip(per_unit, per_unit[1:]))
out("")
out("Bytes per unit %s as the input grows: memory grows %s." % (
    "fall or stay level" if linear else "rise",
    "no faster than the input (target met)" if linear else "faster than the input (target missed)"))
out("")

out("## Printer link")
out("")
out("CPU time of one `ExchangeFrame` with the reply `0` TAB. *Driver only*: the reply to each "
    "sequence number is built beforehand, so only the driver's framing, writing, byte-by-byte "
    "receiving and checking is measured. *Virtual printer*: the tests' virtual printer on the "
    "virtual clock answers, its own parsing and reply building included.")
out("")
out("| Command | Request bytes | Driver only | With the virtual printer |")
out("|---|---:|---:|---:|")
for name, label in [("status_query", "45 status"), ("text_line_59_bytes", "42 text line"),
                    ("largest_496_bytes", "42, largest data")]:
    alone = lnk["BM_ExchangeFrameDriverOnly/" + name]
    virtual = lnk["BM_ExchangeFrame/" + name]
    out("| %s | %d | %.2f µs | %.2f µs |"
        % (label, alone["request_bytes"], microseconds(alone, "cpu_time"),
           microseconds(virtual, "cpu_time")))
out("")

out("### A 40-line receipt end to end, both directions paced")
out("")
out("`PrintTextDocument` through the add-in's call slot (status query, 40 text lines, a feed of "
    "7 lines) to `quorin-virtual-printer --pace-baud N` on a pseudo-terminal, with the driver's "
    "`BaudRate` set to the same N. The printer is a serial line both ways: it takes the driver's "
    "bytes no faster than they would arrive (10 bits a byte), acts on a request only when its "
    "last byte is in, and sends its replies no faster either. The driver's port is the real POSIX "
    "port code, opened on the terminal as COM7. The bound is the wire time of every byte of the "
    "receipt in both directions (bytes × 10 / baud), which no line can beat. Target: at most "
    "1.10 × the bound at 115200 and at 9600 baud.")
out("")
out("The same receipt also goes through ser2net (Debian's package) in RFC 2217 mode, listening on "
    "127.0.0.1 in front of that terminal: the driver's port is then the network port, which "
    "sets the far line's speed through the server (whose line starts at 1200 baud) and doubles "
    "every 0xFF byte; the bytes counted are those of the serial line, without the Telnet layer.")
out("")
out("| Port | Baud | Bytes written | Bytes read | Wire-time bound (both directions) | "
    "Time per receipt | To the bound | Target |")
out("|---|---:|---:|---:|---:|---:|---:|---|")
for prefix, port in [("BM_FortyLineReceiptOverPseudoTerminal/", "local (pseudo-terminal)"),
                     ("BM_FortyLineReceiptThroughSer2netRfc2217/",
                      "`rfc2217://` through ser2net")]:
    receipts = [(int(name.split("/")[1]), entry) for name, entry in lnk.items()
                if name.startswith(prefix)]
    for baud, entry in sorted(receipts, key=lambda item: -item[0]):
        per_receipt = milliseconds(entry, "real_time")
        ratio = per_receipt / entry["wire_ms"]
        out("| %s | %s | %d | %d | %.1f ms | %.1f ms | %.2f | %s |"
            % (port, baud, entry["bytes_written"], entry["bytes_read"], entry["wire_ms"],
               per_receipt, ratio, "met" if ratio <= 1.10 else "missed"))
out("")
out("What lies above the bound is the driver's and the printer program's own turnaround for "
    "each of the 42 exchanges: the printer wakes on the request and again once its last byte "
    "is in, the driver wakes on the reply, and on a loaded machine every wake-up waits for a "
    "free CPU (the load average is given at the top). Through ser2net each exchange also "
    "passes the server twice, and opening the port (not timed) adds the connect and the RFC "
    "2217 set-up.")
out("")

out("## The journal")
out("")
out("The 40-line receipt at 115200 baud on the paced pseudo-terminal from two components in turn "
    "within each iteration, one with the driver's journal off and one with it on, writing its "
    "files into a folder of the run's own (`BM_FortyLineReceiptJournalOnToOff`); each opens the "
    "port, prints and closes, and only the two `PrintTextDocument` calls are timed. Target: on "
    "at most 1.02 × off. The compile of the largest document runs the same code with the "
    "journal on or off; what the journal adds to that call before the compile is the document's "
    "length and SHA-256 for its record (`BM_JournalDocumentDigest`), set here against the "
    "compile of the same document.")
out("")
out("| Receipt | Journal off | Journal on | On / off | Target |")
out("|---|---:|---:|---:|---|")
for name, entry in sorted(lnk.items()):
    if name.startswith("BM_FortyLineReceiptJournalOnToOff/"):
        out("| 40 lines, %s baud | %.1f ms | %.1f ms | %.3f | %s |"
            % (name.split("/")[1], entry["journal_off_ms"], entry["journal_on_ms"],
               entry["on_to_off"], "met" if entry["on_to_off"] <= 1.02 else "missed"))
out("")
out("| Document | Compile (CPU) | Journal's digest of it (CPU) |")
out("|---|---:|---:|")
for sample, label in [("small_receipt", "till receipt"),
                      ("largest_4194304_units", "largest, 4,194,304 units")]:
    compile_entry = doc.get("BM_CompileDocument/" + sample)
    digest_entry = doc.get("BM_JournalDocumentDigest/" + sample)
    if compile_entry and digest_entry:
        out("| %s | %.3f ms | %.3f ms |" % (label, milliseconds(compile_entry, "cpu_time"),
                                             milliseconds(digest_entry, "cpu_time")))
out("")

out("## A setting value of any length")
out("")
out("`SetParameter` through the add-in's call slot, as the host calls it, with a string of nines "
    "that no number setting takes (for `ComPort`, `COM` and the nines). A value is read no further "
    "than its refusal needs, and the message quotes at most 64 of its characters and \"…\", so a "
    "value of 100 million characters costs what a short one does. Target: well under a second.")
out("")
out("| Setting | Value characters | Time per refusal | Message characters | Target |")
out("|---|---:|---:|---:|---|")
refusals = [(name.split("/")[1], entry) for name, entry in stg.items()
            if name.startswith("BM_SetParameterRefusesALongValue/")]
for name, entry in sorted(refusals, key=lambda item: (item[0] != "FeedLines",
                                                      item[1]["value_characters"])):
    per_refusal = milliseconds(entry, "real_time")
    out("| %s | %d | %.3f ms | %d | %s |"
        % (name, entry["value_characters"], per_refusal, entry["message_characters"],
           "met" if per_refusal < 100 else "missed"))
out("")

if not (fuzz_runs and os.path.exists(fuzz_runs)):
    # No fuzzing on this machine yet: the runs recorded before stay in the report.
    if os.path.exists(output):
        with open(output, encoding="utf-8") as file:
            earlier = file.read()
        start = earlier.find("## Fuzzing runs")
        if start >= 0:
            lines.extend(earlier[start:].rstrip("\n").split("\n"))
            out("")
else:
    out("## Fuzzing runs")
    out("")
    out("Recorded by `tools/fuzz-long` and `tools/fuzz-smoke` (build/fuzz/runs.log): one line "
        "per run.")
    out("")
    out("| Finished | Target | Duration | Executions | Findings |")
    out("|---|---|---:|---:|---:|")
    totals = {}
    with open(fuzz_runs, encoding="utf-8") as file:
        for line in file:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            seconds = int(fields[2].split()[0])
            runs = fields[3].split()[0]
            found = int(fields[4].split()[0])
            out("| %s | %s | %d s | %s | %d |" % (fields[0], fields[1], seconds, runs, found))
            total = totals.setdefault(fields[1], [0, 0, 0])
            total[0] += seconds
            total[1] += int(runs) if runs.isdigit() else 0
            total[2] += found
    out("")
    out("| Target | Total time | Total executions | Findings |")
    out("|---|---:|---:|---:|")
    for target, (seconds, runs, found) in sorted(totals.items()):
        out("| %s | %d min | %d | %d |" % (target, seconds // 60, runs, found))
    out("")

with open(output, "w", encoding="utf-8") as file:
    file.write("\n".join(lines))
