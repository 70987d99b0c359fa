#!/usr/bin/env python3
"""Checks the include graph of src/: every arrow points down the layers, and no files include each other
in a loop. Prints each offending include and exits 1; exits 0 when the graph is sound."""
import pathlib
import re
import sys

# Lower layers first. A file may include its own layer and any below it; the command-line tool sits on
# the core and may not include the Qt side.
RANK = {"platform": 0, "store": 1, "engine": 2, "cli": 3, "qtbase": 3, "controls": 4, "pages": 5, "app": 6}
QT_LAYERS = {"qtbase", "controls", "pages", "app"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([^"]+)"', re.M)

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
problems = []
graph = {}
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    layer = path.relative_to(src).parts[0]
    name = str(path.relative_to(src))
    graph[name] = []
    for target_layer, target in INCLUDE.findall(path.read_text(errors="replace")):
        included = f"{target_layer}/{target}"
        graph[name].append(included)
        upward = RANK.get(target_layer, -1) > RANK.get(layer, -1)
        across = layer == "cli" and target_layer in QT_LAYERS
        if upward or across:
            problems.append(f"{name} includes {included}: {target_layer} is not below {layer}")

# A loop between files: a header and a source count as one unit.
def unit(name):
    return name.rsplit(".", 1)[0]

edges = {}
for name, targets in graph.items():
    edges.setdefault(unit(name), set()).update(unit(t) for t in targets if unit(t) != unit(name))
state = {}
def visit(node, trail):
    state[node] = "open"
    for nxt in sorted(edges.get(node, ())):
        if state.get(nxt) == "open":
            problems.append("loop: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
        elif nxt not in state:
            visit(nxt, trail + [nxt])
    state[node] = "done"
for node in sorted(edges):
    if node not in state:
        visit(node, [node])

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
