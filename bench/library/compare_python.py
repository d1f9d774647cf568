#!/usr/bin/python3
"""The Python module beside OpenCC's own C library called from Python, on the same text.

    bench/library/compare_python.py LIBOPENCC [SIZE_MB]

LIBOPENCC is the reference's shared library (libopencc.so.1.4); its s2t.json is looked for in
../share/opencc beside it. The text is Debian's fortunes-zh (apt-get install fortunes-zh) repeated
to SIZE_MB (10 by default). Both sides do the same work, str in and str out: ours is
morvelle.Converter("s2t").convert(text); the reference's is opencc_convert_utf8() through
ctypes on text.encode(), its result decoded. They take turns over several rounds
(MORVELLE_BENCH_ROUNDS, 7 by default), pinned to one core (MORVELLE_BENCH_CPU, the last one by
default), ours also with its strs made UTF-8 and back by CPython's encoder and decoder (the plain
path, which its own str path must beat); the figures are medians with their spread, and ratios
against the reference measured in the same run. Then ours again with
Converter("s2t", parallel=True) on MORVELLE_BENCH_CPUS (cores, "12-14" by default), which shares
a long text out between threads; the reference has no such call. Also one short line (the cost of
a call), and four threads sharing one Converter beside one thread (the GIL is released while
converting). Run it against the build tree (PYTHONPATH=build/lib/python3/dist-packages) or an
installed module.
"""

import ctypes
import os
import statistics
import sys
import threading
import time

import morvelle

FORTUNES = "/usr/share/games/fortunes/chinese"
SHORT_LINE = "简体中文的软件在内存里运行，鼠标和打印机也是。"


class ReferenceLibrary:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.opencc_open.restype = ctypes.c_void_p
        self.lib.opencc_open.argtypes = [ctypes.c_char_p]
        self.lib.opencc_convert_utf8.restype = ctypes.POINTER(ctypes.c_char)
        self.lib.opencc_convert_utf8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.lib.opencc_convert_utf8_free.argtypes = [ctypes.POINTER(ctypes.c_char)]
        self.lib.opencc_close.argtypes = [ctypes.c_void_p]
        config = os.path.join(os.path.dirname(path), "..", "share", "opencc", "s2t.json")
        self.handle = self.lib.opencc_open(os.path.realpath(config).encode())
        if not self.handle or self.handle == ctypes.c_void_p(-1).value:
            sys.exit(f"the reference could not open {config}")

    def convert(self, text):
        data = text.encode()
        result = self.lib.opencc_convert_utf8(self.handle, data, len(data))
        try:
            return ctypes.string_at(result).decode()
        finally:
            self.lib.opencc_convert_utf8_free(result)


def cores_of(setting):
    cores = set()
    for item in setting.split(","):
        first, _, last = item.partition("-")
        cores.update(range(int(first), int(last or first) + 1))
    return cores


def fresh(text):
    return text[:-1] + text[-1:]


def timed(function, *arguments):
    start = time.perf_counter()
    result = function(*arguments)
    return time.perf_counter() - start, result


def median_and_spread(samples):
    return statistics.median(samples), min(samples), max(samples)


def per_call(function, text, calls):
    start = time.perf_counter()
    for _ in range(calls):
        function(text)
    return (time.perf_counter() - start) / calls


def threaded(converter, texts):
    threads = [threading.Thread(target=converter.convert, args=(text,)) for text in texts]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return time.perf_counter() - start


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    size = int(float(sys.argv[2] if len(sys.argv) == 3 else 10) * 1_000_000)
    cpu = int(os.environ.get("MORVELLE_BENCH_CPU", os.cpu_count() - 1))
    os.sched_setaffinity(0, {cpu})
    with open(FORTUNES, encoding="utf-8") as file:
        fortunes = file.read()
    ours = morvelle.Converter("s2t")
    simplified = morvelle.convert(fortunes, "t2s")
    text = simplified * (size // len(simplified.encode()) + 1)
    text = text[: len(text) * size // len(text.encode())]
    reference = ReferenceLibrary(sys.argv[1])

    print(f"text: {len(text.encode()) / 1e6:.1f} MB of fortunes-zh (simplified), s2t, "
          f"on core {cpu}; morvelle {morvelle.version()}")
    if ours.convert(text) != reference.convert(text):
        print("note: the two outputs differ")

    # Each call gets a str of its own: Python keeps a str's UTF-8 once it has been asked for it,
    # and both sides must pay for it. Ours also with its strs made UTF-8 and back by CPython
    # alone (the plain path), in the same rounds.
    rounds = int(os.environ.get("MORVELLE_BENCH_ROUNDS", 7))
    our_times, plain_times, reference_times = [], [], []
    for _ in range(rounds):
        our_times.append(timed(ours.convert, fresh(text))[0])
        morvelle._morvelle._use_plain_str_path(True)
        plain_times.append(timed(ours.convert, fresh(text))[0])
        morvelle._morvelle._use_plain_str_path(False)
        reference_times.append(timed(reference.convert, fresh(text))[0])
    ours_median, ours_low, ours_high = median_and_spread(our_times)
    plain_median, plain_low, plain_high = median_and_spread(plain_times)
    ref_median, ref_low, ref_high = median_and_spread(reference_times)
    megabytes = len(text.encode()) / 1e6
    print(f"10 MB   morvelle  {ours_median * 1e3:8.1f} ms  ({ours_low * 1e3:.1f}-{ours_high * 1e3:.1f})"
          f"  {megabytes / ours_median:6.1f} MB/s")
    print(f"        plain str {plain_median * 1e3:8.1f} ms  ({plain_low * 1e3:.1f}-"
          f"{plain_high * 1e3:.1f})  CPython's encoder and decoder: the str path pays "
          f"{plain_median / ours_median:.2f}x")
    print(f"        reference {ref_median * 1e3:8.1f} ms  ({ref_low * 1e3:.1f}-{ref_high * 1e3:.1f})"
          f"  {megabytes / ref_median:6.1f} MB/s")
    print(f"        morvelle is {ref_median / ours_median:.1f}x the reference's speed "
          f"(per-round ratios {min(r / o for o, r in zip(our_times, reference_times)):.1f}-"
          f"{max(r / o for o, r in zip(our_times, reference_times)):.1f})")

    cores = cores_of(os.environ.get("MORVELLE_BENCH_CPUS", "12-14"))
    parallel = morvelle.Converter("s2t", parallel=True)
    os.sched_setaffinity(0, cores)
    parallel = morvelle.Converter("s2t", parallel=True)  # its threads: the cores it may use now
    parallel_times = []
    for _ in range(rounds):
        parallel_times.append(timed(parallel.convert, fresh(text))[0])
    os.sched_setaffinity(0, {cpu})
    reference_times.extend(timed(reference.convert, fresh(text))[0] for _ in range(2))
    ref_median = statistics.median(reference_times)
    par_median, par_low, par_high = median_and_spread(parallel_times)
    print(f"        morvelle, parallel=True on {len(cores)} cores {par_median * 1e3:.1f} ms "
          f"({par_low * 1e3:.1f}-{par_high * 1e3:.1f}): {ref_median / par_median:.1f}x the "
          f"reference's speed on one")

    calls = 20000
    ours_line, reference_line = [], []
    for _ in range(rounds):
        ours_line.append(per_call(ours.convert, SHORT_LINE, calls))
        reference_line.append(per_call(reference.convert, SHORT_LINE, calls))
    ours_median, ours_low, ours_high = median_and_spread(ours_line)
    ref_median, ref_low, ref_high = median_and_spread(reference_line)
    print(f"a line  morvelle  {ours_median * 1e6:8.2f} us  ({ours_low * 1e6:.2f}-{ours_high * 1e6:.2f})"
          f" per call of {len(SHORT_LINE)} characters")
    print(f"        reference {ref_median * 1e6:8.2f} us  ({ref_low * 1e6:.2f}-{ref_high * 1e6:.2f});"
          f" ratio {ref_median / ours_median:.1f}x")

    # Threads need cores of their own: this part runs unpinned.
    os.sched_setaffinity(0, range(os.cpu_count()))
    quarter = text[: len(text) // 4]
    one = statistics.median([timed(lambda: [ours.convert(quarter) for _ in range(4)])[0]
                             for _ in range(3)])
    four = statistics.median([threaded(ours, [quarter] * 4) for _ in range(3)])
    print(f"threads four quarters on one thread {one * 1e3:.1f} ms, on four threads "
          f"{four * 1e3:.1f} ms: {one / four:.1f}x (the GIL is released while converting)")


if __name__ == "__main__":
    main()
