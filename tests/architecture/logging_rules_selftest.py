#!/usr/bin/env python3
"""Proves tools/arch/logging_rules.py on small pieces of source: what writes
to a terminal unasked, or lets the program choose what its categories print,
is named with its line; comments, string literals (raw ones too), buffer
formatting and references to a category are not."""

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
    # A category made by hand prints every level unless given a threshold: the macro is the one way.
    ('app', 'static QLoggingCategory lcX("mdgps.x");\nconst QLoggingCategory lcY("mdgps.y", QtWarningMsg);\n'
            'struct S { QLoggingCategory m_cat; };\nQLoggingCategory volatile lcZ{"mdgps.z", QtDebugMsg};\n',
     [1, 2, 3, 4]),
    ('app', 'auto *c = new QLoggingCategory("mdgps.n");\nauto u = std::make_unique<QLoggingCategory>("mdgps.u");\n'
            'qCWarning(QLoggingCategory("mdgps.t")) << 1;\n', [1, 2, 3]),
    ('app', '#include <QLoggingCategory>\nclass QLoggingCategory;\nQ_DECLARE_LOGGING_CATEGORY(lcA)\n'
            'void note(const QLoggingCategory &a, QLoggingCategory *b, QLoggingCategory const &c);\n'
            'std::unique_ptr<QLoggingCategory> kept;\nauto *d = QLoggingCategory::defaultCategory();\n', []),
    # Which levels print is the user's choice, from outside the program.
    ('app', 'QLoggingCategory::setFilterRules(QStringLiteral("mdgps.*.debug=true"));\n'
            'previous = QLoggingCategory::installFilter(everything);\nsetFilterRules (rules);\n', [1, 2, 3]),
    ('app', '// QLoggingCategory::setFilterRules() is the user\'s, through QT_LOGGING_RULES\n'
            'const char *t = "QLoggingCategory::installFilter(f); static QLoggingCategory c(x);";\n'
            'stations.installFilter(f);\n', []),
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
