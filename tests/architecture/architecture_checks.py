#!/usr/bin/env python3
"""Every architecture check in one process.

Usage: python3 tests/architecture/architecture_checks.py NAME=FOLDER...

For each tree named on the command line (FOLDER holds the tree's layers.txt):
no include circle between its folders (tools/arch/folder_cycles.py) and every
include between its folders in the declared order (tools/arch/layers.py),
both from one reading of the tree; and, for the trees named app and library,
nothing written to a terminal unasked (tools/arch/logging_rules.py).  Then
the checkers' own self-tests on small made-up trees.  A machine that gives the test a sliver of a core pays
for one interpreter and one reading of each tree, not one per check.

Exit 0 when every check passes, 1 when one fails (each failure names the
includes that break it), 2 on a bad command line.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, 'tools', 'arch'))
sys.path.insert(0, HERE)
import folder_cycles  # noqa: E402
import folder_cycles_selftest  # noqa: E402
import layers  # noqa: E402
import layers_selftest  # noqa: E402
import logging_rules  # noqa: E402
import logging_rules_selftest  # noqa: E402


class TreeChecks(unittest.TestCase):
    """The checks of one tree; made once per tree by tree_checks()."""
    src = None
    graph = None

    @classmethod
    def setUpClass(cls):
        cls.graph = folder_cycles.folder_graph(cls.src)

    def test_no_folder_circle(self):
        found = folder_cycles.circles(self.src, self.graph)
        if found:
            self.fail('\n'.join(folder_cycles.describe(found)))

    def test_layers(self):
        try:
            faults = layers.refusals(self.src, os.path.join(self.src, 'layers.txt'), self.graph)
        except (OSError, layers.DeclarationError) as e:
            self.fail(f'the declaration cannot be read: {e}')
        if faults:
            self.fail('\n'.join(faults))


class LoggingChecks(unittest.TestCase):
    """What the tree may write to a terminal; made by logging_checks()."""
    src = None
    kind = None

    def test_nothing_written_to_a_terminal_unasked(self):
        found = logging_rules.faults(self.kind, self.src)
        if found:
            self.fail('\n'.join(found))


def tree_checks(name, src):
    return type(name, (TreeChecks,), {'src': os.path.abspath(src)})


def logging_checks(name, src):
    return type(name + '_logging', (LoggingChecks,), {'src': os.path.abspath(src), 'kind': name})


def main(argv):
    trees = [arg.split('=', 1) for arg in argv[1:]]
    if not trees or any(len(t) != 2 or not os.path.isdir(t[1]) for t in trees):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    load = unittest.defaultTestLoader.loadTestsFromTestCase
    suite = unittest.TestSuite(load(tree_checks(name, src)) for name, src in trees)
    suite.addTests(load(logging_checks(name, src)) for name, src in trees if name in ('app', 'library'))
    suite.addTests(load(case) for case in (folder_cycles_selftest.FolderCycles, layers_selftest.Layers,
                                           logging_rules_selftest.LoggingRules))
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
