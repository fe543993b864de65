#!/usr/bin/env python3
"""Proves tools/arch/folder_cycles.py on small trees built in a temporary
folder: a circle fails and is named, a one-way tree passes, and includes are
resolved like the build does (the including file's folder first).  The
checker's main() runs in this process, as its command line would run it."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                                'tools', 'arch'))
import folder_cycles as checker  # noqa: E402


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


def run_checker(files):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'src')
        make_tree(src, files)
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
            rc = checker.main(['folder_cycles.py', src])
        return rc, out.getvalue()


class FolderCycles(unittest.TestCase):
    def test_a_circle_through_three_folders_fails_and_names_only_its_folders(self):
        # app -> views (relative path) -> model (against src) -> app; tools
        # only hangs off the circle and must not be reported in it.
        rc, out = run_checker({
            'app/Main.cpp': '#include "../views/List.h"\n',
            'views/List.h': '#pragma once\n#include "model/Table.h"\n',
            'model/Table.h': '#include <vector>\n  #  include "app/Paths.h"\n',
            'app/Paths.h': '#pragma once\n',
            'tools/Use.cpp': '#include "app/Paths.h"\n',
        })
        self.assertEqual(rc, 1, out)
        self.assertIn('include circle between 3 folders: app, model, views', out)
        self.assertIn('model -> app: model/Table.h includes "app/Paths.h"', out)
        self.assertNotIn('tools', out)

    def test_a_one_way_tree_passes(self):
        # Includes within a folder, of files that do not exist (Qt, the
        # library's header), in angle brackets and in comments are no edges.
        rc, out = run_checker({
            'app/Main.cpp': '#include "views/List.h"\n#include "Local.h"\n#include <model/Table.h>\n',
            'app/Local.h': '#include "QWidget"\n#include "beaconcore.h"\n',
            'views/List.h': '#include "model/Table.h"\n// #include "app/Local.h"\n',
            'model/Table.h': '#pragma once\n',
            'Top.h': '#include "app/Local.h"\n',
        })
        self.assertEqual(rc, 0, out)

    def test_the_including_files_folder_is_searched_before_src(self):
        # views/model/Table.h shadows model/Table.h for files in views/, as it
        # does for the compiler: no edge views -> model, hence no circle.
        files = {
            'views/List.cpp': '#include "model/Table.h"\n',
            'views/model/Table.h': '#pragma once\n',
            'model/Table.h': '#pragma once\n',
            'model/Use.cpp': '#include "views/List.h"\n',
            'views/List.h': '#pragma once\n',
        }
        self.assertEqual(run_checker(files)[0], 0)
        del files['views/model/Table.h']
        self.assertEqual(run_checker(files)[0], 1)


if __name__ == '__main__':
    unittest.main()
