#!/usr/bin/env python3
"""Turns one benchmark run into the table of medians and the goal ratios.

Inputs: the native run (Google Benchmark JSON with median aggregates), the
Wine host's lines (name, median us, iterations, repetition means) and the
peak memory of `dezodi commands`. Prints plain text (Markdown tables), the
same that docs/performance.md quotes.
"""
import argparse
import json
import sys

def load_native(path):
    with open(path) as f:
        data = json.load(f)
    results = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"]).replace("/manual_time", "")
        if b.get("error_occurred"):
            results[name] = {"error": b.get("error_message", "error")}
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        entry = {"us": b["real_time"] * scale}
        for key in ("functions", "records", "schemes", "statements", "commits_user",
                    "commits_machine", "registry_ops", "profile_reads_replaced"):
            if key in b:
                entry[key] = b[key]
        if "label" in b:
            entry["label"] = b["label"]
        results[name] = entry
    return data.get("context", {}), results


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
    parser.add_argument("--memory-kb", type=int)
    parser.add_argument("--heap-peak")
    parser.add_argument("--large-file-bytes", type=int)
    parser.add_argument("--large-heap-peak")
    args = parser.parse_args()

    context, native = load_native(args.native)
    wine = load_wine(args.wine)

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

    ratio_goal("W1 per function, N=256 / N=16 (at most 1.5)", per("W1_Generate/256", 256),
               per("W1_Generate/16", 16), 1.5)
    for n, limit in ((64, 2.0), (256, 2.2), (1024, 2.2)):
        ratio_goal(f"W1/{n} / W1_Limit/{n} (at most {limit})", us(f"W1_Generate/{n}"),
                   us(f"W1_Limit/{n}"), limit)
    ratio_goal("W1 per function, N=4096 / N=64 (at most 1.15)", per("W1_Generate/4096", 4096),
               per("W1_Generate/64", 64), 1.15)
    ratio_goal("W1 per record written, R=16 / R=4 at N=64 (at most 2)",
               per("W1_Records16/64", 64 * 16), per("W1_Generate/64", 64 * 4), 2.0)
    ratio_goal("UpdateHKLM per function, N=4096 / N=256 (at most 1.3)",
               per("W6_UpdateHKLM/4096", 4096), per("W6_UpdateHKLM/256", 256), 1.3)
    ratio_goal("GetActiveScheme per scheme, 1,600 / 100 schemes (at most 1.5)",
               per("W7_GetActiveScheme/1600", 1600), per("W7_GetActiveScheme/100", 100), 1.5)
    for name, limit in (("W5_IntInCall", 0.1), ("W5_TextInCall", 0.1),
                        ("W5_IntInCallLargeFile", 0.15)):
        v = us(name)
        goal(f"{name}: one keyed read within a call (at most {limit} us)",
             v is not None and v <= limit, fmt(v))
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
    for name in ("W1_Generate/16", "W1_Generate/64", "W1_Generate/256", "W2_StoredList"):
        n, w = us(name), wine.get(name)
        if n and w:
            r = w / n
            goal(f"{name}: Win32 under Wine / native (at least 5)", r >= 5, f"{r:.1f}")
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
            ("W5 int read in a call on the 10 MB file / one random memory access (16 MB)",
             us("W5_IntInCallLargeFile"), us("Ref_RandomMemoryAccess"))):
        shown = f"{a / b:.2f}" if a and b else "not measured"
        print(f"| {text} | {shown} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
