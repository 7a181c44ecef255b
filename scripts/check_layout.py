#!/usr/bin/env python3
"""Checks the floors of src/: every include runs down (or stays on its floor),
no two files include each other (a .cpp and its .h count as one), and no
folder holds more than 25 source files. Prints every fault; exits 1 on any."""
import os
import re
import sys

# From the bottom up; a folder not named here takes the floor of its parent.
FLOORS = [
    ('text', 0), ('platform', 0),
    ('net', 1),
    ('sources', 2),
    ('search', 3), ('detail', 3), ('library', 3), ('streams', 3),
    ('player', 4), ('controls', 4),
    ('app/widgets', 5), ('app/desktop', 6), ('app/player', 7), ('app/flows', 8), ('app/windows', 9),
    ('skinkit', 10), ('mpvplayer', 10), ('main.cpp', 10),
]
MAX_FILES = 25
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def floor(path):
    for prefix, level in FLOORS:
        if path == prefix or path.startswith(prefix + '/'):
            return level
    raise SystemExit(f'{path}: on no floor (add its folder to scripts/check_layout.py)')


def unit(path):
    return re.sub(r'\.(cpp|h)$', '', path)


def main(src):
    graph = {}
    faults = []
    for folder, _, names in os.walk(src):
        sources = [n for n in names if n.endswith(('.cpp', '.h'))]
        if len(sources) > MAX_FILES:
            faults.append(f'{os.path.relpath(folder, src)}: {len(sources)} source files (at most {MAX_FILES})')
        for name in sources:
            path = os.path.relpath(os.path.join(folder, name), src)
            with open(os.path.join(src, path), encoding='utf-8') as file:
                text = file.read()
            targets = []
            for included in INCLUDE.findall(text):
                beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
                if os.path.exists(os.path.join(src, beside)):
                    targets.append(beside)
                elif os.path.exists(os.path.join(src, included)):
                    targets.append(included)
            graph[path] = targets

    for path, targets in sorted(graph.items()):
        for target in targets:
            if floor(target) > floor(path):
                faults.append(f'{path} includes {target}, a floor up')

    # Cycles between units, by Tarjan's strongly connected components.
    units = {}
    for path, targets in graph.items():
        units.setdefault(unit(path), set()).update(unit(t) for t in targets if unit(t) != unit(path))
    index, low, stack, on_stack, counter = {}, {}, [], set(), [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in units.get(node, ()):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                faults.append('include cycle: ' + ' <-> '.join(sorted(component)))

    sys.setrecursionlimit(10000)
    for node in sorted(units):
        if node not in index:
            visit(node)

    for fault in faults:
        print(fault)
    print(f'{len(graph)} files, {sum(len(t) for t in graph.values())} includes, {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'src')))
