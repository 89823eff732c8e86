#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The functions of the page's program that can be on the stack when it
sleeps, for Asyncify's only-list: Asyncify instruments only those, where by
itself it instruments every function that makes an indirect call.

Usage: sleeping_functions.py WASM_DIS PROGRAM.wasm SLEEP_IMPORT OUT.txt

PROGRAM.wasm is the same program linked without Asyncify and with its
function names (--profiling-funcs). A function can sleep when it calls the
sleep import, or a function that can sleep, or makes an indirect call of a
type that some function in the table of that type can sleep through (the
host interfaces' virtual calls: wasm checks the type of every indirect call,
so only a function of that type can be reached). The exceptions' invoke_*
imports call a table function of their own type from the page's script, so
they count as indirect calls of that type.

The list is written one name a line, spelled as emcc's lists take them: a
space as '.', a comma as '?', '&' as '#', and a '.' of the name (the
compiler's suffix of a second copy, ".1") matched by '*'.
"""

import re
import subprocess
import sys

NAME = r"\$([^\s()]+)"


def unescape(name):
    return re.sub(r"\\([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), name)


def signature(header):
    params = re.findall(r"\(param (?:\$\S+ )?([^()]+)\)", header)
    results = re.findall(r"\(result ([^()]+)\)", header)
    return (" ".join(params).split(), " ".join(results).split())


def type_name(sig):
    params, results = sig
    return "%s_=>_%s" % ("_".join(params) or "none", "_".join(results) or "none")


def invoke_type(name):
    """invoke_vii(index, a, b) calls a table function of type (i32 i32) -> ()."""
    m = re.match(r"(?:legalimport\$)?invoke_([vijfd])([ijfd]*)$", name)
    if not m:
        return None
    wasm = {"i": "i32", "j": "i64", "f": "f32", "d": "f64"}
    results = [] if m.group(1) == "v" else [wasm[m.group(1)]]
    return type_name(([wasm[c] for c in m.group(2)], results))


def words(line):
    """The bytes of a data segment's string."""
    body = line[line.index('"') + 1:line.rindex('"')]
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
        elif re.match(r"[0-9a-fA-F]{2}", body[i + 1:i + 3]):
            out.append(int(body[i + 1:i + 3], 16))
            i += 3
        else:
            out += {"n": b"\n", "t": b"\t", "r": b"\r"}.get(body[i + 1], body[i + 1].encode())
            i += 2
    # Segments start at addresses that keep 4-byte words aligned only when
    # the address is: pad to the segment's own address.
    start = int(re.search(r"\(i32\.const (\d+)\)", line).group(1))
    return bytes(start % 4) + bytes(out) + bytes(-(start + len(out)) % 4)


def main():
    wasm_dis, wasm, sleep_import, out = sys.argv[1:5]
    text = subprocess.run([wasm_dis, wasm], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    types = {}  # function -> its type's name
    calls = {}  # function -> functions it calls directly
    indirect = {}  # function -> types it calls indirectly
    invokes = {}  # function -> table indices it calls through an invoke_*
    table = []
    data = bytearray()
    constants = set()  # i32 constants in code, other than an invoke's callee
    current = None
    invoke_at = None  # the invoke whose callee is the next operand
    for line in text.splitlines():
        m = re.match(r" \(import \"[^\"]*\" \"[^\"]*\" \(func " + NAME + r"(.*)$", line)
        if m:
            types[m.group(1)] = type_name(signature(m.group(2)))
            continue
        m = re.match(r" \(func " + NAME + r"(.*)$", line)
        if m:
            current = m.group(1)
            types[current] = type_name(signature(m.group(2)))
            calls[current], indirect[current], invokes[current] = set(), set(), set()
            continue
        if line.startswith(" (elem "):
            table = [None] + re.findall(NAME, line[line.index(")") + 1:])
            continue
        if line.startswith(" (data "):
            data += words(line)
            continue
        if current is None:
            continue
        if invoke_at:
            m = re.match(r"\s*\(i32\.const (-?\d+)\)", line)
            if m:
                invokes[current].add(int(m.group(1)))
            else:
                indirect[current].add(invoke_at)
            invoke_at = None
            continue
        for m in re.finditer(r"\(call " + NAME, line):
            t = invoke_type(m.group(1))
            if not t:
                calls[current].add(m.group(1))
                continue
            # The invoke's callee: its first operand, on this line or the next.
            rest = line[m.end():].strip()
            callee = re.match(r"\(i32\.const (-?\d+)\)", rest)
            if callee:
                invokes[current].add(int(callee.group(1)))
                line = line[:m.end()] + line[m.end():].replace(callee.group(0), "", 1)
            elif rest:
                indirect[current].add(t)
            else:
                invoke_at = t
        for t in re.findall(r"\(call_indirect \(type \$(\S+)\)", line):
            indirect[current].add(t)
        constants.update(int(n) for n in re.findall(r"\(i32\.const (\d+)\)", line))

    # The functions whose address is taken: their table index is in the
    # data (vtables, tables of handlers) or a constant of the code.
    in_data = {int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data) - 3, 4)}
    taken = {f for i, f in enumerate(table) if f and (i in in_data or i in constants)}
    for f in calls:
        calls[f] |= {table[i] for i in invokes[f] if 0 < i < len(table)}

    asleep = {sleep_import}
    sleeping_types = set()
    changed = True
    while changed:
        changed = False
        for f in calls:
            if f in asleep:
                continue
            if calls[f] & asleep or indirect[f] & sleeping_types:
                asleep.add(f)
                changed = True
        sleeping_types = {types[f] for f in taken if f in asleep}
    if sleep_import not in types:
        sys.exit("sleeping_functions.py: %s has no import %s" % (wasm, sleep_import))
    names = sorted(unescape(f) for f in asleep if f in calls)
    with open(out, "w") as f:
        for name in names:
            f.write(name.replace(".", "*").replace(" ", ".").replace(",", "?").replace("&", "#")
                    + "\n")
    print("sleeping_functions.py: %d of %d functions can sleep (types %s)"
          % (len(names), len(calls), ", ".join(sorted(sleeping_types))), file=sys.stderr)


if __name__ == "__main__":
    main()
