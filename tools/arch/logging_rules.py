#!/usr/bin/env python3
"""Fails when the source lets the program write to a terminal that nobody
asked to see.

Usage: python3 tools/arch/logging_rules.py app|library SRC

app (the program's src/): every logging category is declared with
QtWarningMsg as its default threshold, so it is silent below Warning until
QT_LOGGING_RULES (or a qtlogging.ini) turns more on; nothing logs outside a
category (qDebug() and its kind go to Qt's "default" category, which prints
every level); and nothing writes to stdout or stderr by itself.

Q_LOGGING_CATEGORY is the only way a category is made: a QLoggingCategory
object built by hand (a variable or member of that type, a temporary, new
or make_unique) is a fault whatever its arguments, even with QtWarningMsg,
so that the one threshold the check reads is the threshold of every category
(made without a threshold, a category prints every level).  A reference or a
pointer to a category makes none and passes.  Nor may the program choose
what its categories print: only the user does, from outside.  So any call of
setFilterRules, or of QLoggingCategory::installFilter, is a fault: either
can turn on every level of every category from inside the program.

library (beaconcore/src/): nothing writes to stdout.  (What it writes to
stderr is the sound system's own error words, on a failed open.)

Comments and the text of string literals are not code and are skipped.
Standard library only.  Exit 0: clean; 1: faults (each printed with its file
and line); 2: a bad command line.
"""

import os
import re
import sys

SOURCE_EXTENSIONS = ('.c', '.cc', '.cpp', '.h', '.hpp')

CATEGORY = re.compile(r'\bQ_LOGGING_CATEGORY\s*\(')
# The type's name where it makes an object: followed (after any const or
# volatile) by a name being declared, by the arguments of a temporary or of
# new, or closing the template argument of std::make_unique / make_shared.
CATEGORY_TYPE = re.compile(r'(?<![\w~])QLoggingCategory\b(?!\s*::)')
CV_QUALIFIERS = re.compile(r'(\s*\b(const|volatile)\b)*\s*')
MAKES_AN_OBJECT = re.compile(r'[A-Za-z_(]|\{|>\s*[({]')
FILTER_FROM_INSIDE = re.compile(r'\bsetFilterRules\s*\(|\bQLoggingCategory\s*::\s*installFilter\s*\(')
UNCATEGORISED = re.compile(r'(?<![\w:])q(Debug|Info|Warning|Critical)\s*\(')
TO_TERMINAL = re.compile(r'\bstd\s*::\s*(cout|cerr|clog)\b|(?<![\w:])(cout|cerr|clog)\s*<<|\bstd(out|err)\b'
                         r'|\bSTD(OUT|ERR)_FILENO\b|(?<![\w:.>])(printf|puts|putchar|perror|vprintf)\s*\(')
TO_STDOUT = re.compile(r'\bstd\s*::\s*cout\b|(?<![\w:])cout\s*<<|\bstdout\b|\bSTDOUT_FILENO\b'
                       r'|(?<![\w:.>])(printf|puts|putchar|vprintf)\s*\(')


def code_only(text):
    """The text with comments and the insides of string and character
    literals blanked (line breaks kept, so line numbers still hold)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('"', i + 1) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(')' + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + re.sub(r'[^\n]', ' ', text[i + 2:end - 1]))
            i = end
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (min(j, n) - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def arguments(code, start):
    """The top-level arguments of the call whose '(' is at start."""
    depth, args, current = 0, [], []
    for c in code[start:]:
        if c == '(':
            depth += 1
            if depth == 1:
                continue
        elif c == ')':
            depth -= 1
            if depth == 0:
                args.append(''.join(current).strip())
                return args
        elif c == ',' and depth == 1:
            args.append(''.join(current).strip())
            current = []
            continue
        current.append(c)
    return args


def sources(src):
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                yield os.path.join(folder, name)


def faults_in(kind, path, text):
    code = code_only(text)
    line_of = lambda at: code.count('\n', 0, at) + 1  # noqa: E731
    where = lambda at: f'{path}:{line_of(at)}'  # noqa: E731
    found = []
    if kind == 'app':
        for m in CATEGORY.finditer(code):
            args = arguments(code, m.end() - 1)
            if len(args) < 3 or args[2] != 'QtWarningMsg':
                found.append(f'{where(m.start())}: a logging category without QtWarningMsg as its threshold')
        for m in CATEGORY_TYPE.finditer(code):
            rest = code[m.end():m.end() + 120]
            rest = rest[CV_QUALIFIERS.match(rest).end():]
            if MAKES_AN_OBJECT.match(rest):
                found.append(f'{where(m.start())}: a logging category made by hand, not by Q_LOGGING_CATEGORY')
        for m in FILTER_FROM_INSIDE.finditer(code):
            found.append(f'{where(m.start())}: the program sets which levels its categories print')
        for m in UNCATEGORISED.finditer(code):
            found.append(f'{where(m.start())}: q{m.group(1)}() logs outside a category')
        for m in TO_TERMINAL.finditer(code):
            found.append(f'{where(m.start())}: writes to the terminal itself ({m.group(0).strip()})')
    else:
        for m in TO_STDOUT.finditer(code):
            found.append(f'{where(m.start())}: writes to stdout ({m.group(0).strip()})')
    return found


def faults(kind, src):
    found = []
    for path in sources(src):
        with open(path, encoding='utf-8', errors='replace') as f:
            found += faults_in(kind, os.path.relpath(path, src), f.read())
    return found


def main(argv):
    if len(argv) != 3 or argv[1] not in ('app', 'library') or not os.path.isdir(argv[2]):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    found = faults(argv[1], argv[2])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
