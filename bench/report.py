#!/usr/bin/env python3
"""Turns one benchmark run into the table of medians and the goal ratios.

Inputs: the native run (Google Benchmark JSON with each repetition and the
median aggregates), the Wine host's lines (name, median us, iterations,
repetition means), callgrind's instructions per call (name, count) and the
peak memory of `dezodi commands`. Prints plain text (Markdown tables), the
same that docs/performance.md quotes.
"""
import argparse
import json
import sys

def load_native(path):
    """The medians by name, and each repetition's mean by name and index."""
    with open(path) as f:
        data = json.load(f)
    results = {}
    repetitions = {}
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"]).replace("/manual_time", "")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        if b.get("run_type") == "iteration":
            if not b.get("error_occurred"):
                repetitions.setdefault(name, {})[b.get("repetition_index", 0)] = (
                    b["real_time"] * scale)
            if b.get("repetitions", 1) > 1:
                continue
        elif b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            results[name] = {"error": b.get("error_message", "error")}
            continue
        entry = {"us": b["real_time"] * scale}
        for key in ("functions", "records", "schemes", "statements", "commits_user",
                    "commits_machine", "registry_ops", "profile_reads_replaced"):
            if key in b:
                entry[key] = b[key]
        if "label" in b:
            entry["label"] = b["label"]
        results[name] = entry
    return data.get("context", {}), results, repetitions


def load_wine(path):
    results = {}
    if not path:
        return results
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 2:
                try:
                    results[parts[0]] = float(parts[1])
                except ValueError:
                    pass
    return results


def load_counts(path):
    counts = {}
    if not path:
        return counts
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[1].isdigit():
                counts[parts[0]] = int(parts[1])
    return counts


def parse_size(text):
    """heaptrack's sizes: a number with B, K, M or G (powers of 1000)."""
    text = text.strip()
    scale = {"B": 1, "K": 1e3, "M": 1e6, "G": 1e9}
    try:
        if text and text[-1] in scale:
            return float(text[:-1]) * scale[text[-1]]
        return float(text)
    except ValueError:
        return None


def fmt(us):
    if us is None:
        return "-"
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    if us >= 1:
        return f"{us:.1f} us"
    return f"{us * 1000:.0f} ns"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--wine")
    parser.add_argument("--callgrind")
    parser.add_argument("--memory-kb", type=int)
    parser.add_argument("--heap-peak")
    parser.add_argument("--large-file-bytes", type=int)
    parser.add_argument("--large-heap-peak")
    args = parser.parse_args()

    context, native, reps = load_native(args.native)
    wine = load_wine(args.wine)
    counts = load_counts(args.callgrind)

    def us(name):
        entry = native.get(name)
        return entry.get("us") if entry and "us" in entry else None

    print("| workload | median | per function | Win32 DLL under Wine | Wine / native |")
    print("|---|---:|---:|---:|---:|")
    # The run interleaves the workloads; the table lists them by name and size.
    def order(name):
        base, _, arg = name.partition("/")
        return (base, int(arg) if arg.isdigit() else 0)

    for name, entry in sorted(native.items(), key=lambda item: order(item[0])):
        if "error" in entry:
            print(f"| {name} | error: {entry['error']} | | | |")
            continue
        per = ""
        # W4 calls touch one function, whatever the fixture's size.
        if entry.get("functions") and not name.startswith("W4"):
            per = fmt(entry["us"] / entry["functions"])
        elif entry.get("schemes"):
            per = fmt(entry["us"] / entry["schemes"]) + " per scheme"
        w = wine.get(name)
        ratio = f"{w / entry['us']:.1f}x" if w else ""
        print(f"| {name} | {fmt(entry['us'])} | {per} | {fmt(w) if w else ''} | {ratio} |")
    print()

    rows = []

    def goal(text, ok, shown):
        rows.append((text, shown, "met" if ok else "MISSED"))

    def ratio_goal(text, numerator, denominator, limit, at_least=False):
        if numerator and denominator:
            r = numerator / denominator
            goal(text, r >= limit if at_least else r <= limit, f"{r:.2f}")
        else:
            goal(text, False, "not measured")

    def per(name, count):
        v = us(name)
        return v / count if v else None

    def wall_ratios(numerator, denominator):
        """The ratio of each repetition (the same index of the interleaved run)."""
        a, b = reps.get(numerator, {}), reps.get(denominator, {})
        return [a[i] / b[i] for i in sorted(a) if i in b and b[i]]

    ratio_goal("W1 per function, N=256 / N=16 (at most 1.5)", per("W1_Generate/256", 256),
               per("W1_Generate/16", 16), 1.5)
    for workload, limit in (("W1_Generate", "W1_Limit"), ("W1_Steady", "W1_LimitSteady")):
        for n in (64, 256, 1024):
            c, l = counts.get(f"{workload}/{n}"), counts.get(f"{limit}/{n}")
            walls = wall_ratios(f"{workload}/{n}", f"{limit}/{n}")
            wall = (f"; wall {min(walls):.2f}-{max(walls):.2f} over {len(walls)} repetitions"
                    if walls else "")
            text = f"{workload}/{n} / {limit}/{n}, instructions (at most 2.0)"
            if c and l:
                goal(text, c / l <= 2.0, f"{c / l:.2f} ({c / 1e6:.2f} M / {l / 1e6:.2f} M){wall}")
            else:
                goal(text, False, "not measured" + wall)
    ratio_goal("W1 per function, N=4096 / N=64 (at most 1.15)", per("W1_Generate/4096", 4096),
               per("W1_Generate/64", 64), 1.15)
    ratio_goal("W1 per record written, R=16 / R=4 at N=64 (at most 2)",
               per("W1_Records16/64", 64 * 16), per("W1_Generate/64", 64 * 4), 2.0)
    ratio_goal("UpdateHKLM per function, N=4096 / N=256 (at most 1.3)",
               per("W6_UpdateHKLM/4096", 4096), per("W6_UpdateHKLM/256", 256), 1.3)
    ratio_goal("GetActiveScheme per scheme, 1,600 / 100 schemes (at most 1.5)",
               per("W7_GetActiveScheme/1600", 1600), per("W7_GetActiveScheme/100", 100), 1.5)
    for name, limit in (("W5_IntInCall", 0.1), ("W5_TextInCall", 0.1)):
        v = us(name)
        goal(f"{name}: one keyed read within a call (at most {limit} us)",
             v is not None and v <= limit, fmt(v))
    def with_spread(numerator, denominator):
        """A ratio of medians and its text, the single repetitions' ratios beside it."""
        a, b = us(numerator), us(denominator)
        if not (a and b):
            return None, "not measured"
        walls = wall_ratios(numerator, denominator)
        wall = (f"; per repetition {min(walls):.2f}-{max(walls):.2f} over {len(walls)}"
                if walls else "")
        return a / b, f"{a / b:.2f}{wall}"

    def spread_goal(text, numerator, denominator, limit):
        r, shown = with_spread(numerator, denominator)
        goal(text, r is not None and r <= limit, shown)

    for kind in ("", "Dependent"):
        spread_goal(f"W5_IntInCallLargeFile{kind} / Ref_HashedLargeFile{kind} (at most 1.2)",
                    f"W5_IntInCallLargeFile{kind}", f"Ref_HashedLargeFile{kind}", 1.2)
    spread_goal("W3_FirstLoadLargeFile/64 / Ref_ReadAndScanLargeFile/64 (at most 4)",
                "W3_FirstLoadLargeFile/64", "Ref_ReadAndScanLargeFile/64", 4.0)
    spread_goal("W3_FirstLoad/256 / Ref_ReadAndScan/256 (at most 2)", "W3_FirstLoad/256",
                "Ref_ReadAndScan/256", 2.0)
    # Beside that goal: the first load against the least work it must do, both of its files
    # read and its keyed reads answered by the minimal reader. Reported, not a goal.
    rows.append(("W3_FirstLoad/256 / Ref_FirstLoadHashed/256 (comparator)",
                 with_spread("W3_FirstLoad/256", "Ref_FirstLoadHashed/256")[1], "reported"))
    if args.large_file_bytes and args.large_heap_peak:
        heap = parse_size(args.large_heap_peak)
        limit = 2 * args.large_file_bytes + 4 * 2**20
        goal("peak heap with a 10 MB data.ini (at most 2x the file + 4 MB)",
             heap is not None and heap <= limit,
             f"{args.large_heap_peak} ({heap / args.large_file_bytes:.2f}x the file)"
             if heap else args.large_heap_peak)
    for kind in ("Int", "Text"):
        c, n = us(f"W5_{kind}Cached"), us(f"W5_{kind}Naive")
        if c and n:
            r = n / c
            goal(f"W5 {kind.lower()} reads, naive / library reader (at least 20)", r >= 20,
                 f"{r:.0f}")
    commits = [(name, e.get("commits_user"), e.get("commits_machine"))
               for name, e in native.items() if "commits_user" in e]
    if commits:
        worst = max(max(u, m) for _, u, m in commits)
        unknown = any(u < 0 or m < 0 for _, u, m in commits)
        goal("durable commits per hive per export call (at most 1)", worst <= 1 and not unknown,
             f"{worst:.0f}" + (" (some unknown)" if unknown else ""))
    if args.memory_kb:
        mb = args.memory_kb / 1024
        shown = f"{mb:.1f} MB"
        if args.heap_peak:
            shown += f" (heap peak {args.heap_peak})"
        goal("peak memory of `dezodi commands`, N=256 (below 16 MB)", mb < 16, shown)

    print("| goal | measured | |")
    print("|---|---:|---|")
    for text, shown, verdict in rows:
        print(f"| {text} | {shown} | {verdict} |")
    floor = native.get("W1_Floor/64", {})
    if floor.get("label"):
        print()
        print(f"Registry calls of one W1 call at N=64: {floor['label']}; "
              f"profile reads of the same call: {floor.get('profile_reads_replaced', 0):.0f}.")
    print()
    print("| growth | ratio |")
    print("|---|---:|")
    for text, a, b in (
            ("W1 per function, N=1024 / N=64", per("W1_Generate/1024", 1024),
             per("W1_Generate/64", 64)),
            ("W1_Limit per function, N=4096 / N=64", per("W1_Limit/4096", 4096),
             per("W1_Limit/64", 64)),
            ("W1/64 with 100,000 more keys per hive / W1/64", us("W1_LargeHives/64"),
             us("W1_Generate/64")),
            ("W1/64 with a 10 MB data.ini / W1/64", us("W1_LargeDataFile/64"),
             us("W1_Generate/64")),
            ("W1 total, R=16 / R=4", us("W1_Records16/64"), us("W1_Generate/64")),
            ("UpdateHKLM per function, N=1024 / N=256", per("W6_UpdateHKLM/1024", 1024),
             per("W6_UpdateHKLM/256", 256)),
            ("GetActiveScheme per scheme, 400 / 100", per("W7_GetActiveScheme/400", 400),
             per("W7_GetActiveScheme/100", 100)),
            ("W5 int read in a call, 10 MB / 1,000 sections", us("W5_IntInCallLargeFile"),
             us("W5_IntInCall")),
            ("W5 dependent / independent int reads in a call on the 10 MB file",
             us("W5_IntInCallLargeFileDependent"), us("W5_IntInCallLargeFile")),
            ("W3 first load, 10 MB data.ini at N=64 / N=64", us("W3_FirstLoadLargeFile/64"),
             us("W3_FirstLoad/64")),
            ("W1_Steady/64 / W1_Generate/64", us("W1_Steady/64"), us("W1_Generate/64"))):
        shown = f"{a / b:.2f}" if a and b else "not measured"
        print(f"| {text} | {shown} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
