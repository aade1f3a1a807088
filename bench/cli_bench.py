#!/usr/bin/env python3
"""The dezodi tool's own goals, timed as a user runs it (one process per run).

  commands / commands --store at N functions    goal <= 1.5
  status / commands at N functions              goal <= 2
  active-scheme per scheme-base key, K keys against 100   goal <= 1.3
  schemes at K scheme-base keys                 goal < 0.1 s

Each round runs every side once, in a random order, on a copy of the same
registry (made before the timed run), pinned to one CPU; the ratios are of
the medians, with the lowest and highest ratio of single rounds beside them.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

SCHEME_BASE = r"HKEY_LOCAL_MACHINE\Software\Varek Corporation\VarekPowerCfg\PowerSchemes"


def run(argv, env=None, check=True):
    r = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if check and r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(argv), r.stderr.decode(errors="replace")))
    return r


def timed(argv, env):
    start = time.perf_counter()
    r = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if r.returncode not in (0, 1):
        sys.exit("failed (%d): %s" % (r.returncode, " ".join(argv)))
    return elapsed


def measure(sides, rounds, cpu):
    """sides: name -> (prepare(), argv, env). Returns name -> list of seconds."""
    times = {name: [] for name in sides}
    names = list(sides)
    for _ in range(rounds):
        random.shuffle(names)
        for name in names:
            prepare, argv, env = sides[name]
            prepare()
            times[name].append(timed(["taskset", "-c", str(cpu)] + argv, env))
    return times


def ratio(times, top, bottom, scale=1.0):
    per_round = [a / b * scale for a, b in zip(times[top], times[bottom])]
    return (statistics.median(times[top]) / statistics.median(times[bottom]) * scale,
            min(per_round), max(per_round))


def scheme_base_registry(dezodi, directory, keys, seed_reg):
    """A registry seeded with the sample, its scheme base grown to `keys` keys."""
    shutil.rmtree(directory, ignore_errors=True)
    run([dezodi, "--registry", directory, "--init", "reg", "import", seed_reg])
    reg = os.path.join(os.path.dirname(directory), os.path.basename(directory) + ".reg")
    with open(reg, "w", encoding="utf-8") as f:
        f.write("Windows Registry Editor Version 5.00\n\n")
        for n in range(4, keys):  # the sample has 0..3
            f.write("[%s\\%d]\n\"SchemeGUID\"=\"%08x-0000-4000-8000-%012x\"\n\n" % (SCHEME_BASE, n, n, n))
    run([dezodi, "--registry", directory, "reg", "import", reg])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dezodi", required=True)
    p.add_argument("--fixture-writer", required=True, help="dezodi_bench")
    p.add_argument("--library-dir", required=True, help="where libdezodi.so.* lie")
    p.add_argument("--seed-reg", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--functions", type=int, default=1024)
    p.add_argument("--keys", type=int, default=3200)
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--cpu", type=int, default=os.cpu_count() - 1)
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)

    # N functions: the fixture's data files beside its own copy of the library.
    shutil.rmtree(os.path.join(a.out, "functions"), ignore_errors=True)
    fixture = subprocess.run([a.fixture_writer, "--dezodi_write_fixture=" + os.path.join(a.out, "functions"),
                              "--dezodi_functions=%d" % a.functions],
                             check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    for name in os.listdir(a.library_dir):
        if name.startswith("libdezodi.so."):
            link = os.path.join(fixture, name)
            if not os.path.lexists(link):
                os.symlink("libdezodi.so", link)
    pristine = os.path.join(fixture, "registry")
    work = os.path.join(fixture, "registry-run")

    def fresh():
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(pristine, work)

    env = dict(os.environ, LD_LIBRARY_PATH=fixture, LC_ALL="C")
    base = [a.dezodi, "--registry", work]
    functions = measure({
        "commands": (fresh, base + ["commands", "--scheme", "1"], env),
        "commands --store": (fresh, base + ["commands", "--scheme", "1", "--store"], env),
        "status": (fresh, base + ["status", "--scheme", "1"], env),
    }, a.rounds, a.cpu)

    # K keys under the scheme base, against 100.
    small = os.path.join(a.out, "keys-100")
    large = os.path.join(a.out, "keys-%d" % a.keys)
    scheme_base_registry(a.dezodi, small, 100, a.seed_reg)
    scheme_base_registry(a.dezodi, large, a.keys, a.seed_reg)
    plain = dict(os.environ, LC_ALL="C")
    nothing = lambda: None
    keys = measure({
        "active-scheme 100": (nothing, [a.dezodi, "--registry", small, "active-scheme"], plain),
        "active-scheme K": (nothing, [a.dezodi, "--registry", large, "active-scheme"], plain),
        "schemes K": (nothing, [a.dezodi, "--registry", large, "schemes"], plain),
    }, a.rounds, a.cpu)

    print("dezodi, one process per run, CPU %d, %d rounds (medians)" % (a.cpu, a.rounds))
    for name, t in list(functions.items()) + list(keys.items()):
        label = name.replace(" K", " %d" % a.keys)
        if name in functions:
            label += " (N = %d)" % a.functions
        print("  %-32s %8.1f ms" % (label, statistics.median(t) * 1000))
    rows = [
        ("commands / commands --store, N = %d" % a.functions,
         ratio(functions, "commands", "commands --store"), 1.5),
        ("status / commands, N = %d" % a.functions, ratio(functions, "status", "commands"), 2.0),
        ("active-scheme per key, %d keys / 100" % a.keys,
         ratio(keys, "active-scheme K", "active-scheme 100", 100.0 / a.keys), 1.3),
    ]
    failed = False
    print("goal                                             ratio   (rounds)        goal")
    for label, (value, low, high), goal in rows:
        ok = value <= goal
        failed = failed or not ok
        print("  %-45s %5.2f   (%.2f-%.2f)   <= %.1f %s" % (label, value, low, high, goal,
                                                           "ok" if ok else "MISSED"))
    schemes = statistics.median(keys["schemes K"])
    ok = schemes < 0.1
    failed = failed or not ok
    print("  %-45s %5.3f s                 < 0.1 s %s" % ("schemes at %d keys" % a.keys, schemes,
                                                         "ok" if ok else "MISSED"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
