#!/usr/bin/env python3
"""Fails when a folder under SRC includes a folder its declaration does not
allow, or when the declaration itself lets a folder include sideways or up.

Usage: python3 tools/arch/layers.py SRC [LAYERS]
  LAYERS defaults to SRC/layers.txt.  Standard library only.

The declaration lists the layers top first, and under each layer its folders
with the folders each may include:

    [windows]
    charts: decodes engine model ui
    [services]
    engine: model
    ui: model
    [model]
    model:

    [exceptions]
    summary -> stations: why it is still there

A folder may include only the folders after its colon, and each of those
must sit in a lower layer than the folder itself: an include between two
folders of one layer (sideways) or into a higher layer (up) is refused where
it is declared, so the order cannot be bent by widening a folder's list.  An
exception lets one sideways or upward edge through while it is being
removed; it fails once no include uses it, so that the list only shrinks.
Every folder below SRC must be declared, so a new folder is placed in the
order before it is used.  '#' starts a comment.

Includes are resolved as tools/arch/folder_cycles.py resolves them (the
including file's folder first, then SRC).

Exit 0: every include keeps the order; 1: a refusal (each printed with one
include that makes it); 2: SRC is not a folder or the declaration cannot be
read.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folder_cycles import folder_graph  # noqa: E402

LAYER = re.compile(r'^\[([^\]]+)\]$')
FOLDER = re.compile(r'^([\w.-]+)\s*:\s*(.*)$')
EXCEPTION = re.compile(r'^([\w.-]+)\s*->\s*([\w.-]+)\s*(?::.*)?$')


class DeclarationError(Exception):
    pass


def read_declaration(path):
    """(rank {folder: layer index}, layer names, allowed {folder: set},
    exceptions {(from, to)}) from a layers file."""
    rank, names, allowed, exceptions = {}, [], {}, set()
    in_exceptions = False
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            where = f'{path}:{number}'
            m = LAYER.match(line)
            if m:
                in_exceptions = m.group(1).strip() == 'exceptions'
                if not in_exceptions:
                    names.append(m.group(1).strip())
                continue
            if in_exceptions:
                m = EXCEPTION.match(line)
                if not m:
                    raise DeclarationError(f'{where}: expected "folder -> folder: reason"')
                exceptions.add((m.group(1), m.group(2)))
                continue
            m = FOLDER.match(line)
            if not m or not names:
                raise DeclarationError(f'{where}: expected "[layer]" or "folder: folders it may include"')
            folder = m.group(1)
            if folder in rank:
                raise DeclarationError(f'{where}: {folder} is declared twice')
            rank[folder] = len(names) - 1
            allowed[folder] = set(m.group(2).split())
    for folder, targets in allowed.items():
        for target in targets:
            if target not in rank:
                raise DeclarationError(f'{path}: {folder} may include {target}, which is not declared')
    for a, b in exceptions:
        if a not in rank or b not in rank:
            raise DeclarationError(f'{path}: exception {a} -> {b} names an undeclared folder')
    return rank, names, allowed, exceptions


def refusals(src, layers_path, graph=None):
    """Every fault of src against its declaration, as printable lines.
    graph: src's folder_graph when the caller has read it already."""
    rank, names, allowed, exceptions = read_declaration(layers_path)
    if graph is None:
        graph = folder_graph(src)
    faults = []

    def direction(a, b):
        return 'sideways' if rank[a] == rank[b] else 'up'

    # The declaration keeps the order.
    for folder in sorted(allowed):
        for target in sorted(allowed[folder]):
            if rank[target] <= rank[folder]:
                faults.append(f'declared {direction(folder, target)}: {folder} [{names[rank[folder]]}] may include '
                              f'{target} [{names[rank[target]]}]; only lower layers may be declared')
    # Every folder is placed.
    for folder in sorted(graph):
        if folder not in rank:
            faults.append(f'undeclared folder: {folder} (place it in {layers_path})')
    # Every include is declared, or a named exception.
    used_exceptions = set()
    for folder in sorted(graph):
        if folder not in rank:
            continue
        for target, (path, name) in sorted(graph[folder].items()):
            if target not in rank or target in allowed[folder]:
                continue
            if (folder, target) in exceptions:
                used_exceptions.add((folder, target))
                continue
            if rank[target] <= rank[folder]:
                why = f'{direction(folder, target)} include'
            else:
                why = 'undeclared include'
            faults.append(f'{why}: {folder} -> {target}: {path} includes "{name}"')
    for a, b in sorted(exceptions - used_exceptions):
        faults.append(f'unused exception: {a} -> {b} (no include needs it any more: remove it from {layers_path})')
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    src = os.path.normpath(argv[1])
    layers_path = argv[2] if len(argv) > 2 else os.path.join(src, 'layers.txt')
    if not os.path.isdir(src):
        print(f'layers: {src} is not a folder', file=sys.stderr)
        return 2
    try:
        faults = refusals(src, layers_path)
    except (OSError, DeclarationError) as e:
        print(f'layers: {e}', file=sys.stderr)
        return 2
    if not faults:
        print(f'layers: every include between the folders of {src} keeps the declared order')
        return 0
    for fault in faults:
        print(fault)
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
