#!/usr/bin/env python3
"""Lists the functions of the program's sources over a number of lines, per folder.

A brace-matching scanner, enough for this tree's style: comments, strings and preprocessor lines
are blanked, then every body opened at namespace or class scope by a parenthesised signature is a
function, measured from the line its signature starts on to its closing brace. Lambdas and local
classes count as part of the function that holds them.

    tools/function_lengths.py                    # rates for app/ and for the libraries
    tools/function_lengths.py --over 150 --list  # and each long function, longest first
    tools/function_lengths.py app/songview       # only these folders
"""
import argparse
import os
import re
import sys

LIBRARIES = ["platform", "framework", "music", "audio", "phrases", "generators", "composition",
             "playback", "graphics", "ui"]
PROGRAM = ["app"]
SOURCE_SUFFIXES = (".cpp", ".h", ".inc")
BRANCH = re.compile(r"\b(if|for|while|case|catch)\b|&&|\|\||\?")
NAME_BEFORE_PAREN = re.compile(r"((?:[A-Za-z_~][\w]*\s*::\s*)*~?(?:operator\s*[^\s(]+|[A-Za-z_]\w*))"
                               r"\s*(?:<[^()]*>)?\s*\($")


def blank_code(text):
    """Returns the text with comments, string and character literals and preprocessor lines
    replaced by spaces, newlines kept so that line numbers hold."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A directive runs to the end of the line, continued by backslashes.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)  # a digit separator, 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        out.append(c)
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out)


def matching_brace(code, i):
    depth = 0
    for j in range(i, len(code)):
        if code[j] == "{":
            depth += 1
        elif code[j] == "}":
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1


def function_name(head):
    """The qualified name of the function a statement head declares, or None when the head
    opens something else (a namespace, class, initialiser or lambda)."""
    flat = " ".join(head.split())
    if not flat or re.match(r"^(namespace|extern)\b", flat):
        return None
    # Cut the constructor's initialiser list and the trailing qualifiers after the last ')'.
    depth = 0
    close = -1
    for k, ch in enumerate(flat):
        if ch == "(":
            depth += 1
            if depth == 1 and close < 0:
                open_paren = k
        elif ch == ")":
            depth -= 1
            if depth == 0 and close < 0:
                close = k
    if close < 0:
        return None
    before = flat[:open_paren + 1]
    # The first top-level '(' must belong to the name, not to an expression after '='.
    if re.search(r"(?<![=!<>])=(?!=)", before) and "operator" not in before:
        return None
    match = NAME_BEFORE_PAREN.search(before)
    if not match:
        return None
    name = re.sub(r"\s+", "", match.group(1))
    keyword = name.split("::")[-1]
    if keyword in ("if", "for", "while", "switch", "return", "sizeof", "decltype", "alignas",
                   "static_assert", "catch"):
        return None
    return name


def scan_file(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        code = blank_code(f.read())
    functions = []
    line_of = []
    line = 1
    for ch in code:
        line_of.append(line)
        if ch == "\n":
            line += 1

    def scan(start, end):
        """Scans a namespace or class body between start and end for functions."""
        head_start = start
        i = start
        while i < end:
            ch = code[i]
            if ch in ";}":
                head_start = i + 1
            elif ch == ":" and code[i - 1] != ":" and i + 1 < end and code[i + 1] != ":" and \
                    re.search(r"\b(public|private|protected)\s*$", code[head_start:i]):
                head_start = i + 1
            elif ch == "{":
                head = code[head_start:i]
                flat = " ".join(head.split())
                close = matching_brace(code, i)
                name = function_name(head)
                in_initialiser_list = name is not None and re.search(
                    r"\)\s*(?:noexcept\s*)?:\s*[^:]", flat) and re.search(r"[\w>]\s*$", flat)
                if in_initialiser_list:
                    # A member initialised with braces: the body still follows.
                    i = close + 1
                    continue
                if name is not None:
                    first = head_start + (len(head) - len(head.lstrip()))
                    body = code[i:close + 1]
                    functions.append({
                        "name": name,
                        "file": path,
                        "line": line_of[first],
                        "lines": line_of[close] - line_of[first] + 1,
                        "complexity": 1 + len(BRANCH.findall(body)),
                    })
                elif re.match(r"^(namespace|extern)\b", flat) or \
                        re.search(r"\b(class|struct|union)\b[^=()]*$", flat):
                    scan(i + 1, close)
                i = close + 1
                head_start = i
                continue
            i += 1

    scan(0, len(code))
    return functions


def sources(folder):
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(root, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="*", help="folders to scan (default: the program's)")
    parser.add_argument("--over", type=int, default=80, help="a long function has more lines")
    parser.add_argument("--list", action="store_true", help="list each long function")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()
    os.chdir(args.root)

    groups = {}
    if args.folders:
        for folder in args.folders:
            groups[folder.rstrip("/")] = [folder.rstrip("/")]
    else:
        groups["app"] = PROGRAM
        groups["libraries"] = LIBRARIES

    long_ones = []
    for label, folders in groups.items():
        per_folder = {}
        for top in folders:
            for path in sources(top):
                folder = os.path.dirname(path)
                found = scan_file(path)
                counts = per_folder.setdefault(folder, [0, 0])
                counts[0] += len(found)
                over = [f for f in found if f["lines"] > args.over]
                counts[1] += len(over)
                long_ones += over
        total = sum(c[0] for c in per_folder.values())
        over = sum(c[1] for c in per_folder.values())
        for folder, (count, count_over) in sorted(per_folder.items()):
            if count_over:
                print(f"  {folder:40} {count_over:4} of {count:5} over {args.over} lines")
        rate = 100.0 * over / total if total else 0.0
        print(f"{label}: {over} of {total} functions over {args.over} lines ({rate:.2f}%)")

    if args.list:
        for f in sorted(long_ones, key=lambda f: -f["lines"]):
            print(f"{f['lines']:5} lines  complexity {f['complexity']:4}  {f['file']}:{f['line']}  {f['name']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
