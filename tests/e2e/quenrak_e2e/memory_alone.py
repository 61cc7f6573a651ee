"""The program's memory were no other Qt program running beside it.

PSS splits each shared page between every process that maps it, so the
program's figure falls while other copies of it (or other programs of the
same Qt and web engine libraries) run on the machine and rises when they
quit: on a shared machine one build gave anything from 150 to 310 MiB. Here
each resident page of the program's processes counts as their share of it
among the mappers that are not another Qt program: what PSS would be with
the program alone (system processes that map libc and the like still share).

Reading page frame numbers needs root (/proc/PID/pagemap, /proc/kpagecount);
without it `alone_mib` gives None.
"""
import array
import collections
import os

PAGE = 4096
PROGRAM_NAMES = ("quenrak", "QtWebEngineProc")


def _resident_mappings(pid):
    """(start, end, path or None) of the process's mappings with resident pages."""
    out, current = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                parts = line.split()
                start, end = (int(x, 16) for x in first.split("-"))
                path = parts[5] if len(parts) > 5 and parts[5].startswith("/") else None
                current = [start, end, path, 0]
                out.append(current)
            elif first == "Rss:" and current is not None:
                current[3] = int(line.split()[1])
    return [(start, end, path) for start, end, path, rss in out if rss > 0]


def _frames(pid, paths=None):
    """The page frames the process maps; with `paths`, of those files only."""
    frames = []
    try:
        mappings = _resident_mappings(pid)
        fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
    except OSError:
        return frames
    try:
        for start, end, path in mappings:
            if paths is not None and path not in paths:
                continue
            entries = array.array("Q")
            data = os.pread(fd, (end - start) // PAGE * 8, start // PAGE * 8)
            entries.frombytes(data[: len(data) // 8 * 8])
            for entry in entries:
                frame = entry & ((1 << 55) - 1)
                if entry >> 63 and frame:
                    frames.append((frame, path))
    finally:
        os.close(fd)
    return frames


def _is_other_qt_program(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            if f.read().strip() in PROGRAM_NAMES:
                return True
        with open(f"/proc/{pid}/maps") as f:
            return "libQt6Core.so" in f.read()
    except OSError:
        return False


def _mapper_counts(frames):
    """How many page tables map each of `frames`, or None without root."""
    try:
        fd = os.open("/proc/kpagecount", os.O_RDONLY)
    except OSError:
        return None
    try:
        return {frame: int.from_bytes(os.pread(fd, 8, frame * 8), "little") for frame in frames}
    finally:
        os.close(fd)


def _alone_once(pids):
    ours = collections.Counter()
    paths = set()
    for pid in pids:
        for frame, path in _frames(pid):
            ours[frame] += 1
            if path:
                paths.add(path)
    if not ours:
        return None
    mappers = _mapper_counts(ours)
    if mappers is None:
        return None
    mine = set(pids)
    others = collections.Counter()
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) not in mine and _is_other_qt_program(int(name)):
            # Another process shares only file pages with ours.
            for frame, _ in _frames(int(name), paths):
                if frame in ours:
                    others[frame] += 1
    # A Qt program that starts while the others are read counts among them
    # but not among the mappers read before, which would raise our share of
    # its pages: the counts are read again and the higher one kept.
    again = _mapper_counts(ours) or {}
    mappers = {frame: max(count, again.get(frame, 0)) for frame, count in mappers.items()}
    # A process that started or quit between the reads can leave fewer
    # mappers than ours: a page never counts more than once.
    pages = sum(count / max(mappers[frame] - others[frame], count) for frame, count in ours.items())
    return pages * PAGE / 2**20


def alone_mib(pids):
    """The summed PSS (MiB) of `pids` were no other Qt program running, or
    None where page frames cannot be read.

    Another Qt program that quits between the reads makes one look too low:
    of two looks the higher counts."""
    looks = [_alone_once(pids) for _ in range(2)]
    return None if None in looks else max(looks)
