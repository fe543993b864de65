#!/usr/bin/env python3
"""Proves tools/arch/layers.py on small trees built in a temporary folder:
an include up a layer, sideways between two windows or to a folder not
declared fails and is named; a declaration that itself runs sideways fails;
an exception lets one edge through and fails once unused.  The checker's
main() runs in this process, as its command line would run it."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                                'tools', 'arch'))
import layers as checker  # noqa: E402

LAYERS = '''# top first
[app]
app: windowA windowB model
[windows]
windowA: model
windowB: model
[model]
model:
'''

ONE_WAY = {
    'app/Main.cpp': '#include "windowA/A.h"\n#include "windowB/B.h"\n',
    'windowA/A.h': '#pragma once\n#include "model/Table.h"\n#include "A2.h"\n',
    'windowA/A2.h': '#pragma once\n',
    'windowB/B.h': '#include "../model/Table.h"\n#include "beaconcore.h"\n#include <windowA/A.h>\n',
    'model/Table.h': '#pragma once\n',
}


def run_checker(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'src')
        for rel, text in dict(files, **{'layers.txt': layers}).items():
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            rc = checker.main(['layers.py', src])
        return rc, out.getvalue()


class Layers(unittest.TestCase):
    def test_a_tree_that_keeps_its_order_passes(self):
        # Quoted includes inside a folder, of files that do not exist, and in
        # angle brackets are no edges.
        rc, out = run_checker(ONE_WAY)
        self.assertEqual(rc, 0, out)

    def test_an_upward_include_fails_and_is_named(self):
        rc, out = run_checker(dict(ONE_WAY, **{'model/Table.h': '#include "windowA/A.h"\n'}))
        self.assertEqual(rc, 1, out)
        self.assertIn('up include: model -> windowA: model/Table.h includes "windowA/A.h"', out)

    def test_a_sideways_include_between_windows_fails_and_is_named(self):
        rc, out = run_checker(dict(ONE_WAY, **{'windowB/B.cpp': '#include "windowA/A2.h"\n'}))
        self.assertEqual(rc, 1, out)
        self.assertIn('sideways include: windowB -> windowA: windowB/B.cpp includes "windowA/A2.h"', out)
        self.assertEqual(out.count('\n'), 1, out)

    def test_a_downward_include_not_declared_fails(self):
        layers = LAYERS.replace('windowA: model', 'windowA:')
        rc, out = run_checker(ONE_WAY, layers)
        self.assertEqual(rc, 1, out)
        self.assertIn('undeclared include: windowA -> model: windowA/A.h includes "model/Table.h"', out)

    def test_a_declaration_that_runs_sideways_or_up_fails_without_any_include(self):
        rc, out = run_checker(ONE_WAY, LAYERS.replace('windowB: model', 'windowB: model windowA app'))
        self.assertEqual(rc, 1, out)
        self.assertIn('declared sideways: windowB [windows] may include windowA [windows]', out)
        self.assertIn('declared up: windowB [windows] may include app [app]', out)

    def test_a_folder_missing_from_the_declaration_fails(self):
        rc, out = run_checker(dict(ONE_WAY, **{'extra/X.cpp': '#include "model/Table.h"\n'}))
        self.assertEqual(rc, 1, out)
        self.assertIn('undeclared folder: extra', out)

    def test_an_exception_lets_its_edge_through_until_it_is_unused(self):
        sideways = dict(ONE_WAY, **{'windowB/B.cpp': '#include "windowA/A2.h"\n'})
        layers = LAYERS + '[exceptions]\nwindowB -> windowA: on its way out\n'
        self.assertEqual(run_checker(sideways, layers)[0], 0)
        rc, out = run_checker(ONE_WAY, layers)
        self.assertEqual(rc, 1, out)
        self.assertIn('unused exception: windowB -> windowA', out)

    def test_an_unreadable_declaration_is_an_error_not_a_pass(self):
        rc, out = run_checker(ONE_WAY, LAYERS + 'this is not a declaration\n')
        self.assertEqual(rc, 2, out)
        rc, out = run_checker(ONE_WAY, LAYERS.replace('app: windowA', 'app: nowhere windowA'))
        self.assertEqual(rc, 2, out)
        self.assertIn('nowhere, which is not declared', out)


if __name__ == '__main__':
    unittest.main()
