#!/usr/bin/python3
"""The whole-program run: starts the local test service and the program under
a display of its own with the accessibility bus, and tells the user's story
by pressing and typing what a user does. Prints each step, the figures, and
"N passed, M failed" last; exits non-zero when a step failed that is not a
listed known failure.

  tests/e2e/run_driver.py --build build/release [--shots DIR] [--timing print] [--only TEXT] [--until TEXT]
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
SOURCE = os.path.dirname(os.path.dirname(HERE))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "release"),
                        help="the build folder holding Biz/quenrak and tests/service/quenrak-testservice")
    parser.add_argument("--shots", help="where the pictures go (default: BUILD/screenshots)")
    parser.add_argument("--timing", choices=("check", "print"), default="check",
                        help="check the timing steps (a release build) or only print them (a sanitizer build)")
    parser.add_argument("--work", help="the run's folder (default: a new one, removed unless a step failed)")
    parser.add_argument("--only", action="append", default=[], help="run only steps whose name holds this text")
    parser.add_argument("--until", help="end the run with the first step whose name holds this text: the steps "
                                        "before it are what a failure may need")
    parser.add_argument("--seed-mails", type=int, default=0,
                        help="the big-mailbox run: the service's inbox gets this many more mails, and the driver "
                             "measures the first rows and scrolling instead of telling the whole story")
    args = parser.parse_args()

    from quenrak_e2e.world import World, StartError
    shots = args.shots or os.path.join(args.build, "screenshots")
    if os.path.isdir(shots):
        for name in os.listdir(shots):
            if name.endswith(".png"):
                os.remove(os.path.join(shots, name))
    work = args.work or tempfile.mkdtemp(prefix="quenrak-e2e-")
    started = time.monotonic()
    try:
        world = World(SOURCE, args.build, work=work, seed_mails=args.seed_mails)
        world.start_desktop()
        world.start_service()
    except StartError as error:
        print(f"run_driver: {error}", file=sys.stderr)
        print("0 passed, 1 failed")
        return 1
    # The accessibility library reads the bus address when it loads.
    from quenrak_e2e.screen import Screen
    from quenrak_e2e.story import Story
    from quenrak_e2e.big_mailbox import BigMailbox
    if args.seed_mails:
        Story = BigMailbox  # noqa: N806
    screen = Screen(world.env, shots)
    if args.timing == "print":
        screen.scale = 3.0
    story = Story(world, screen, timing_checked=args.timing == "check",
                  log=lambda text: print(text, flush=True))
    try:
        for name, step in story.steps():
            if args.only and not any(o in name for o in args.only):
                continue
            story.run_step(name, step)
            if args.until and args.until in name:
                break
        seams = [line for line in world.program_log().splitlines() if "unset seam" in line]
        if seams:
            story.results.append(("the program calls through no unset seam", "failed", "; ".join(seams[:5])))
            print("FAIL the program calls through no unset seam: " + "; ".join(seams[:5]))
    finally:
        world.close()
    passed, failed, known, skipped = story.summary()
    print()
    for name, detail in known:
        print(f"known failure: {name}: {detail.splitlines()[0]}")
    for name, detail in skipped:
        print(f"skipped: {name}: {detail}")
    for figure in story.figures:
        print(f"figure: {figure}")
    print(f"pictures: {shots}")
    print(f"wall time: {time.monotonic() - started:.0f} s")
    if failed or known:
        print(f"the run's folder (logs, failure pictures): {work}")
    elif not args.work:
        import shutil
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed" + (f", {len(skipped) + len(known)} skipped" if skipped or known else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
