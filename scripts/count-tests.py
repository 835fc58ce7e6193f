#!/usr/bin/env python3
"""Adds up the JUnit reports CTest leaves (--output-junit) and prints "PASSED FAILED SKIPPED".

A report that is missing or cannot be read counts as one failure: a run whose result is unknown
has not passed.
"""
import sys
import xml.etree.ElementTree as ET


def counts(path):
    try:
        suite = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return 0, 1, 0
    if suite.tag != "testsuite":
        suite = suite.find("testsuite")
        if suite is None:
            return 0, 1, 0
    tests = int(suite.get("tests", 0))
    failed = int(suite.get("failures", 0)) + int(suite.get("errors", 0))
    skipped = int(suite.get("skipped", 0)) + int(suite.get("disabled", 0))
    return tests - failed - skipped, failed, skipped


def main(paths):
    total = [0, 0, 0]
    for path in paths:
        for i, n in enumerate(counts(path)):
            total[i] += n
    print(*total)


if __name__ == "__main__":
    main(sys.argv[1:])
