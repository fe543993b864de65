#!/usr/bin/env python3
"""Fails when the folders directly under src/ include each other in a circle.

Usage: python3 tools/arch/folder_cycles.py [SRC]   (default: src/ of this
repository); standard library only.

Dependencies between the application's folders must run one way (app ->
windows -> model/engine -> library), so that a folder can be read, tested and
changed without dragging in the ones that use it.  This script reads every
quoted #include of every file below SRC, resolves it the way the build does
(first relative to the including file's folder, then against SRC itself;
includes that resolve to no file below SRC, such as the library's header or
Qt, are outside the graph), and draws an edge from the including file's
top folder to the included file's top folder.  Files lying directly in SRC
belong to no folder and are left out.

Every strongly connected group of two or more folders is a circle.  For each
one it prints the folders and, for each edge inside the group, one include
that makes it, then exits with 1.  Exit 0: no circle.  Exit 2: SRC is not a
folder.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.hh', '.c', '.cc', '.cpp', '.cxx', '.inl', '.ipp')


def top_folder(src, path):
    """The folder directly under src that holds path, or None."""
    rel = os.path.relpath(path, src)
    parts = rel.split(os.sep)
    if len(parts) < 2 or parts[0] in (os.curdir, os.pardir):
        return None
    return parts[0]


def resolve(src, including_file, name):
    """The file below src that a quoted include names, or None."""
    for base in (os.path.dirname(including_file), src):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            inside = os.path.relpath(candidate, src)
            if inside.split(os.sep)[0] == os.pardir:
                return None
            return candidate
    return None


def folder_graph(src):
    """{folder: {other folder: (including file, include text)}} for src."""
    src = os.path.abspath(src)
    edges = {}
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for fname in sorted(files):
            if not fname.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, fname)
            source = top_folder(src, path)
            if source is None:
                continue
            edges.setdefault(source, {})
            with open(path, encoding='utf-8', errors='replace') as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target_file = resolve(src, path, m.group(1))
                    if target_file is None:
                        continue
                    target = top_folder(src, target_file)
                    if target is None or target == source:
                        continue
                    edges[source].setdefault(target, (os.path.relpath(path, src), m.group(1)))
                    edges.setdefault(target, {})
    return edges


def strongly_connected(graph):
    """Tarjan's groups of graph's nodes, each a sorted list (iterative, so
    that no graph is too deep for Python's stack)."""
    index, low, on_stack = {}, {}, set()
    stack, groups, counter = [], [], 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(graph[succ]))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                groups.append(sorted(group))
    return groups


def circles(src, graph=None):
    """The circles of src as (folders, [(from, to, file, include)]), in a
    stable order.  graph: src's folder_graph when the caller has read it
    already (the checks of one tree share one reading)."""
    if graph is None:
        graph = folder_graph(src)
    found = []
    for group in strongly_connected(graph):
        if len(group) < 2:
            continue
        members = set(group)
        inner = [(a, b) + graph[a][b] for a in group for b in sorted(graph[a]) if b in members]
        found.append((group, inner))
    return sorted(found)


def describe(found):
    """The lines that report circles found by circles()."""
    lines = []
    for group, inner in found:
        lines.append(f'include circle between {len(group)} folders: {", ".join(group)}')
        for a, b, path, name in inner:
            lines.append(f'  {a} -> {b}: {path} includes "{name}"')
    return lines


def main(argv):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, 'src')
    src = os.path.normpath(argv[1] if len(argv) > 1 else default)
    if not os.path.isdir(src):
        print(f'folder_cycles: {src} is not a folder', file=sys.stderr)
        return 2
    found = circles(src)
    if not found:
        print(f'folder_cycles: no include circle between the folders of {src}')
        return 0
    for line in describe(found):
        print(line)
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
