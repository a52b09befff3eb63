#!/usr/bin/env python3
"""Fails when the includes between the library's modules or folders form a cycle.

A module is a header and its source file (name.h and name.cpp count as one); a folder is
the directory that holds them. An include of another module is an edge from module to
module, and from folder to folder when the two lie in different folders. Every cycle
found is printed as its chain of includes.

usage: include_cycles.py ROOT [PREFIX]
ROOT is the library's source folder; PREFIX the include prefix that names it ("mzexport"),
so that both "PREFIX/dir/name.h" and "dir/name.h" resolve below ROOT.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.M)


def build(root, prefix):
    graph = {}
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            module = os.path.splitext(os.path.relpath(path, root))[0]
            edges = graph.setdefault(module, {})
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if prefix and target.startswith(prefix + '/'):
                    target = target[len(prefix) + 1:]
                if not os.path.isfile(os.path.join(root, target)):
                    continue
                other = os.path.splitext(target)[0]
                if other != module:
                    edges.setdefault(other, os.path.relpath(path, root))
    return graph


def cycles(graph):
    """Each cycle once, as a list of nodes, found by a depth-first search."""
    found, seen, state = [], set(), {}
    def visit(node, stack):
        state[node] = 'open'
        stack.append(node)
        for other in sorted(graph.get(node, {})):
            if state.get(other) == 'open':
                cycle = stack[stack.index(other):] + [other]
                key = frozenset(cycle)
                if key not in seen:
                    seen.add(key)
                    found.append(cycle)
            elif other not in state:
                visit(other, stack)
        stack.pop()
        state[node] = 'done'
    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return found


def folders(graph):
    result = {}
    for module, edges in graph.items():
        here = os.path.dirname(module)
        result.setdefault(here, {})
        for other, via in edges.items():
            there = os.path.dirname(other)
            if there != here:
                result[here].setdefault(there, via)
    return result


def main():
    if len(sys.argv) not in (2, 3):
        print('usage: include_cycles.py ROOT [PREFIX]', file=sys.stderr)
        return 2
    root = sys.argv[1]
    prefix = sys.argv[2] if len(sys.argv) == 3 else ''
    graph = build(root, prefix)
    if not graph:
        print('no header or source file below ' + root, file=sys.stderr)
        return 2
    failed = False
    for kind, g in (('module', graph), ('folder', folders(graph))):
        for cycle in cycles(g):
            failed = True
            steps = ['%s (%s)' % (b, g[a][b]) for a, b in zip(cycle, cycle[1:])]
            print('include cycle between %ss: %s -> %s' % (kind, cycle[0], ' -> '.join(steps)))
    if not failed:
        print('%d modules in %d folders, no include cycle' % (len(graph), len(folders(graph))))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
