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
        for key in ("functions", "commits_user", "commits_machine", "registry_ops",
                    "profile_reads_replaced"):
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
    args = parser.parse_args()

    context, native = load_native(args.native)
    wine = load_wine(args.wine)

    def us(name):
        entry = native.get(name)
        return entry.get("us") if entry and "us" in entry else None

    print("| workload | median | per function | Win32 DLL under Wine | Wine / native |")
    print("|---|---:|---:|---:|---:|")
    for name, entry in native.items():
        if "error" in entry:
            print(f"| {name} | error: {entry['error']} | | | |")
            continue
        per = ""
        # W4 calls touch one function, whatever the fixture's size.
        if entry.get("functions") and not name.startswith("W4"):
            per = fmt(entry["us"] / entry["functions"])
        w = wine.get(name)
        ratio = f"{w / entry['us']:.1f}x" if w else ""
        print(f"| {name} | {fmt(entry['us'])} | {per} | {fmt(w) if w else ''} | {ratio} |")
    print()

    rows = []

    def goal(text, ok, shown):
        rows.append((text, shown, "met" if ok else "MISSED"))

    w16, w256 = us("W1_Generate/16"), us("W1_Generate/256")
    if w16 and w256:
        r = (w256 / 256) / (w16 / 16)
        goal("W1 per function, N=256 / N=16 (at most 1.5)", r <= 1.5, f"{r:.2f}")
    w64, f64 = us("W1_Generate/64"), us("W1_Floor/64")
    if w64 and f64:
        r = w64 / f64
        goal("W1 at N=64 / its registry floor (at most 2)", r <= 2, f"{r:.2f}")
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
