#!/usr/bin/env python3
"""Keeps the translations whole: every text of the sources has a finished entry in each .ts file,
with the same placeholders (%1, %2, ...) and, where the source has one, exactly one mnemonic (&).

lupdate (Qt Linguist's tool) is run over the sources into a copy of each .ts file, so a text
added, changed or removed in the sources shows here even when nobody ran it by hand.

Usage: check_translations.py LUPDATE SOURCE_ROOT TS_FILE...          (checks; for CI)
       check_translations.py --update LUPDATE SOURCE_ROOT TS_FILE... (writes the .ts files)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# The folders whose sources hold user-visible texts.
SOURCE_FOLDERS = ["app", "cli", "devices", "firmware", "libs", "host", "package", "platform", "programming",
                  "report", "translations"]
# The sources without Qt mark their sentences with a macro of their own (libs/UserText.h).
TRANSLATION_MARKS = ["-tr-function-alias", "QT_TRANSLATE_NOOP+=VELMORA_TRANSLATE_NOOP"]
PLACEHOLDER = re.compile(r"%(\d+|L\d+|n)")


def run_lupdate(lupdate, root, ts_file):
    folders = [os.path.join(root, f) for f in SOURCE_FOLDERS if os.path.isdir(os.path.join(root, f))]
    result = subprocess.run([lupdate, "-silent", "-locations", "none", "-no-obsolete",
                             "-extensions", "cpp,h", *TRANSLATION_MARKS, *folders, "-ts", ts_file],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("lupdate failed:\n" + result.stdout + result.stderr)


def mnemonics(text):
    return len(re.findall(r"&(?!&)[^\s&]", text.replace("&&", "")))


def problems_of(ts_file):
    problems = []
    for context in ElementTree.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            where = "%s: %r" % (name, source[:70])
            kind = translation.get("type") if translation is not None else "missing"
            text = translation.text or "" if translation is not None else ""
            if kind in ("unfinished", "missing", "vanished", "obsolete") or not text:
                problems.append("no German entry for " + where)
                continue
            if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(text)):
                problems.append("placeholders differ in " + where)
            if mnemonics(source) and mnemonics(text) != 1:
                problems.append("no single mnemonic (&) in the translation of " + where)
    return problems


def main(argv):
    update = argv[:1] == ["--update"]
    if update:
        argv = argv[1:]
    lupdate, root, ts_files = argv[0], argv[1], argv[2:]
    failed = False
    for ts_file in ts_files:
        if update:
            run_lupdate(lupdate, root, ts_file)
            for problem in problems_of(ts_file):
                print(problem)
            continue
        with tempfile.TemporaryDirectory() as work:
            copy = os.path.join(work, os.path.basename(ts_file))
            shutil.copy(ts_file, copy)
            run_lupdate(lupdate, root, copy)
            problems = problems_of(copy)
            with open(ts_file, encoding="utf-8") as a, open(copy, encoding="utf-8") as b:
                if a.read() != b.read():
                    problems.append("%s is not as lupdate makes it from the sources: run "
                                    "scripts/update-translations and translate what it marks"
                                    % os.path.basename(ts_file))
        for problem in problems:
            print("FAIL: %s: %s" % (os.path.basename(ts_file), problem))
        failed = failed or bool(problems)
        if not problems:
            print("ok: %s is complete" % os.path.basename(ts_file))
    return 1 if failed and not update else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
