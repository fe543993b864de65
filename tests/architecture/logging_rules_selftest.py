#!/usr/bin/env python3
"""Proves tools/arch/logging_rules.py on small pieces of source: what writes
to a terminal unasked is named with its line; comments, string literals
(raw ones too) and buffer formatting are not."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                                'tools', 'arch'))
import logging_rules as checker  # noqa: E402

# (kind, source, faults expected on lines)
CASES = [
    ('app', 'Q_LOGGING_CATEGORY(lcA, "mdgps.a")\n', [1]),
    ('app', 'Q_LOGGING_CATEGORY(lcA, "mdgps.a", QtInfoMsg)\n', [1]),
    ('app', 'Q_LOGGING_CATEGORY(lcA, "mdgps.a", QtWarningMsg)\nqCDebug(lcA) << 1;\nqCInfo(lcA, "%d", 2);\n', []),
    ('app', 'int x;\nqDebug() << x;\nqWarning("w");\n', [2, 3]),
    ('app', '// qDebug() << "said in a comment";\n/* qInfo()\n std::cerr */\n', []),
    ('app', 'auto s = QStringLiteral("qDebug() printf(x) // not a comment");\nqInfo() << s;\n', [2]),
    ('app', 'const char t[] = R"TEXT(\nqWarning() << std::cout;\n)TEXT";\nqCritical() << t;\n', [4]),
    ('app', 'std::snprintf(b, 4, "x");\nstd::fprintf(stderr, "x");\nstd::cerr << 1;\nputs("x");\n', [2, 3, 4]),
    ('library', 'std::snprintf(b, 4, "x");\nstd::fprintf(stderr, "ALSA %s", w);\n', []),
    ('library', 'printf("x");\nstd::cout << 1;\nfputs("x", stdout);\nwrite(STDOUT_FILENO, b, 1);\n', [1, 2, 3, 4]),
]


class LoggingRules(unittest.TestCase):
    def test_cases(self):
        for kind, source, lines in CASES:
            with self.subTest(kind=kind, source=source):
                found = checker.faults_in(kind, 'f.cpp', source)
                self.assertEqual([int(f.split(':')[1]) for f in found], lines, '\n'.join(found))


if __name__ == '__main__':
    unittest.main()
