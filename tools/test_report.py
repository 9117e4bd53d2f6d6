#!/usr/bin/env python3
"""The test script's reading of ctest's JUnit files.

    test_report.py counts <junit>             how many tests passed, were skipped and failed
    test_report.py failed <junit>             names of the tests that failed, one a line
    test_report.py report <results-folder> <time>   what the runs came to, and the verdict line
    test_report.py merge <junit> <junit>...   one JUnit file of the tests of the others

A results folder holds, for each run, <run>.xml and, when failed tests of it were run again,
<run>.rerun.xml, plus steps.txt: one line per other step, "ok<TAB>text", "fail<TAB>text" or
"note<TAB>text". A test that failed and then passed on its one rerun counts as a rerun and is
named; one that failed again, or whose rerun was anything but a pass, fails the run.
"""
import collections
import glob
import os
import re
import sys
import xml.etree.ElementTree as ElementTree


def read(path):
    """(name, outcome, output) of each test: outcome is pass, fail or skip."""
    if not os.path.exists(path):
        return []
    try:
        suite = ElementTree.parse(path).getroot()
    except ElementTree.ParseError:
        return []
    tests = []
    for case in suite.iter("testcase"):
        output = case.findtext("system-out") or ""
        if case.find("failure") is not None or case.get("status") == "fail":
            outcome = "fail"
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            outcome = "skip"
        else:
            outcome = "pass"
        tests.append((case.get("name", "?"), outcome, output))
    return tests


def skip_reason(output):
    """GoogleTest's message under "Skipped", else ctest's own reason."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped"):
            message = []
            for text in lines[i + 1:]:
                if text.startswith("[  SKIPPED ]"):
                    break
                message.append(text.strip())
            reason = " ".join(m for m in message if m)
            if reason:
                return reason if len(reason) <= 110 else reason[:107] + "..."
    return "skipped without a message"


def tail(output, count=25):
    lines = [line for line in output.splitlines() if line.strip()]
    return lines[-count:]


def report(folder):
    runs = sorted(
        os.path.basename(path)[: -len(".xml")]
        for path in glob.glob(os.path.join(folder, "*.xml"))
        if not path.endswith(".rerun.xml"))
    total = collections.Counter()
    skips = collections.Counter()
    reruns = []
    failures = []
    for run in runs:
        first = read(os.path.join(folder, run + ".xml"))
        again = {name: (outcome, output) for name, outcome, output in
                 read(os.path.join(folder, run + ".rerun.xml"))}
        for name, outcome, output in first:
            total[run] += 1
            if outcome == "skip":
                skips[skip_reason(output)] += 1
            elif outcome == "fail":
                second, second_output = again.get(name, (None, ""))
                if second == "pass":
                    reruns.append("%s (%s)" % (name, run))
                    print("test.sh: %s (%s) failed, then passed on its rerun; its first run said:"
                          % (name, run))
                    for line in tail(output, 12):
                        print("    " + line)
                else:
                    why = {None: "failed", "fail": "failed twice in a row",
                           "skip": "failed, and was skipped on its rerun"}[second]
                    failures.append("%s (%s) %s" % (name, run, why))
                    print("test.sh: %s (%s) %s:" % (name, run, why))
                    for line in tail(output):
                        print("    " + line)
                    if second is not None:
                        print("  its rerun said:")
                        for line in tail(second_output, 12):
                            print("    " + line)

    steps = []
    if os.path.exists(os.path.join(folder, "steps.txt")):
        for line in open(os.path.join(folder, "steps.txt")):
            kind, _, text = line.rstrip("\n").partition("\t")
            steps.append((kind, text))
    step_failures = [text for kind, text in steps if kind == "fail"]
    notes = [text for kind, text in steps if kind == "note"]
    done = [text for kind, text in steps if kind == "ok"]

    count = sum(total.values())
    parts = ["%d tests (%s)" % (count, ", ".join("%s %d" % (run, total[run]) for run in runs))]
    if skips:
        parts.append("%d skipped (%s)" % (sum(skips.values()), "; ".join(
            "%d: %s" % (n, reason) for reason, n in skips.most_common())))
    else:
        parts.append("none skipped")
    if reruns:
        parts.append("%d passed on a rerun (%s)" % (len(reruns), ", ".join(reruns)))
    else:
        parts.append("no reruns")
    if done:
        parts.append("; ".join(done))
    if notes:
        parts.append("notes: " + "; ".join(notes))
    failed = failures or step_failures
    if failed:
        what = []
        if failures:
            what.append("%d of the tests failed: %s" % (len(failures), ", ".join(failures)))
        what.extend(step_failures)
        verdict = "FAILED: " + "; ".join(what) + " -- " + ", ".join(parts)
    else:
        verdict = "passed: " + ", ".join(parts)
    return verdict, 1 if failed else 0


def merge(out, paths):
    """The test cases of the files, in their order, as one suite written to out."""
    suite = ElementTree.Element("testsuite", name="merged")
    for path in paths:
        if not os.path.exists(path):
            continue
        try:
            root = ElementTree.parse(path).getroot()
        except ElementTree.ParseError:
            continue
        for case in root.iter("testcase"):
            suite.append(case)
    suite.set("tests", str(len(suite)))
    ElementTree.ElementTree(suite).write(out, encoding="utf-8", xml_declaration=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "counts":
        outcomes = collections.Counter(outcome for _, outcome, _ in read(sys.argv[2]))
        print("%d tests: %d passed, %d skipped, %d failed" % (
            sum(outcomes.values()), outcomes["pass"], outcomes["skip"], outcomes["fail"]))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "failed":
        for name, outcome, _ in read(sys.argv[2]):
            if outcome == "fail":
                print(name)
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == "merge":
        merge(sys.argv[2], sys.argv[3:])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "report":
        verdict, status = report(sys.argv[2])
        print("test.sh: %s in %s: %s" % (verdict.split(":", 1)[0], sys.argv[3],
                                         verdict.split(":", 1)[1].strip()))
        return status
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
