#!/usr/bin/env python3
"""Builds transl.dt from translations/<id>.tsv.

transl.dt: line 1 the number of languages N; then rows of N lines, one per language: row 0 the
names shown in the Language menu, row 1 the identifiers, then one row per English text. English
is column 0; the other languages follow in a fixed order, because settings files store the
chosen language by its column.

  make_transl.py [--translations DIR] [--strict] OUTPUT
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from transl_gaps import LANGUAGES, ROOT, LanguageFile, escape, sort_key  # noqa: E402


def build(tdir, strict=False):
    """(text of transl.dt, problems). Problems that make the table wrong stop the build."""
    errors, warnings = [], []
    languages = []
    for lang in LANGUAGES:
        path = os.path.join(tdir, lang + ".tsv")
        if not os.path.exists(path):
            (errors if strict else warnings).append("%s: missing; %s left out" % (path, lang))
            continue
        lf = LanguageFile(path)
        errors.extend(lf.errors)
        if lf.id is not None and lf.id != lang:
            errors.append("%s: #!id=%s does not match the file name" % (path, lf.id))
        languages.append(lf)
    english = sorted({k for lf in languages for k in lf.entries}, key=sort_key)
    header_names = ["English"] + [lf.name or lf.id or "" for lf in languages]
    header_ids = ["en"] + [lf.id or "" for lf in languages]
    for text in english:
        # Rows 0 and 1 come first and the lookup takes the first match.
        if text in (header_names[0], header_ids[0]):
            errors.append("\"%s\" would be found in the language header rows" % escape(text))
    rows = [header_names, header_ids]
    for text in english:
        rows.append([text] + [lf.entries.get(text, "") for lf in languages])
    for row in rows:
        for cell in row:
            if "\n" in cell or "\r" in cell:
                errors.append("\"%s\": the table is line based and cannot hold a line break" %
                              escape(row[0]))
    lines = [str(len(header_names))]
    for row in rows:
        lines.extend(row)
    return "\n".join(lines) + "\n", errors, warnings


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("output")
    ap.add_argument("--translations", default=os.path.join(ROOT, "translations"))
    ap.add_argument("--strict", action="store_true", help="a missing language file is an error")
    a = ap.parse_args(argv)
    text, errors, warnings = build(a.translations, a.strict)
    for w in warnings:
        print("make_transl: warning: " + w, file=sys.stderr)
    if errors:
        for e in errors:
            print("make_transl: error: " + e, file=sys.stderr)
        return 1
    tmp = a.output + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, a.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
