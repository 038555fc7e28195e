#!/usr/bin/python3
"""velmora-firmware-cli report merge over a tree of reports as the fleet playbook keeps them,
with hostile names and hostile files, each table read back by a real consumer: Python's csv
module, an HTML parser, xmllint with the JUnit schema and junitparser, and json.

Usage: report_merge_test.py CLI JUNIT_XSD
"""
import csv
import html.parser
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

import junitparser

CLI, XSD = sys.argv[1], sys.argv[2]

# Names and texts that try to break each format: a spreadsheet formula, commas, quotes, a line
# feed, markup, an escape sequence, a right-to-left override.
FORMULA = '=HYPERLINK("http://evil.example","x")'
MARKUP = 'Orbel <script>alert(1)</script> & "Co", Ltd 100% %1 %2'
NEWLINE = "Leaf\nDune\r2xHS\x1b[2J\x07"
VERDICT = 'failed (status -9): <img src=x onerror=alert(1)>, "quoted"\nsecond line'


def device(name, serial, before, after, result, text, skip=None, duration=1500):
    return {"name": name, "serial": serial, "card": 0, "channel": 0, "driver": "qcany",
            "firmware": {"text": before, "numbers": None}, "offered": None,
            "selected_set_folder": None,
            "after": None if after is None else {"text": after, "numbers": None},
            "version_changed": before != after, "programmed": result != "skipped",
            "library_status": None, "restarted": True, "error": None, "result": result,
            "skip_reason": skip, "result_text": text,
            "started": "2026-12-15T10:30:06+01:00", "duration_ms": duration}


def report(started, devices, outcome="success", version=3):
    document = {"format": {"name": "velmora-run-report", "version": version},
                "program": "velmora-firmware-update", "started": started, "ended": started,
                "package": "/srv/fw", "outcome": outcome,
                "status_text": "Success!" if outcome == "success" else "Failure!",
                "power_cycle_required": False, "list_read_after_run": True,
                "devices": devices, "log": []}
    if version >= 3:
        document.update({"host": "the-machine", "machine": "a" * 64, "program_version": "1.0",
                         "package_size": 10, "package_files": 1})
    return document


def write(path, document):
    with open(path, "w", encoding="utf-8") as file:
        json.dump(document, file) if not isinstance(document, str) else file.write(document)


class ReportMerge(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.tree = os.path.join(self.dir.name, "reports")
        # A host's folder named like a placeholder.
        a, b = os.path.join(self.tree, "bench-a %3"), os.path.join(self.tree, "bench-b")
        os.makedirs(a)
        os.makedirs(b)
        write(os.path.join(a, "2026-12-15_10-30-05.json"), report("2026-12-15T10:30:05+01:00", [
            device("Velmora Orbel USB HS", "10231", "3.4.12", "3.5.31", "updated", "updated"),
            device(FORMULA, "20417", "4.1.0", "4.1.0", "failed", VERDICT),
            device(MARKUP, "-5", "5.2.58", "5.2.58", "skipped", "already up to date",
                   "up_to_date"),
            device(NEWLINE, "52001", "5.1.40", "5.1.40", "skipped", "skipped: excluded",
                   "excluded")], outcome="failure"))
        # An earlier run of the same host, and a report of format 2.
        old = report("2026-12-14T09:00:00+01:00", [
            device("Velmora Orbel USB HS", "10231", "3.3.0", "3.4.12", "updated", "updated")],
            version=2)
        for field in ("started", "duration_ms"):
            del old["devices"][0][field]
        write(os.path.join(a, "2026-12-14_09-00-00.json"), old)
        write(os.path.join(b, "2026-12-15_11-00-00.json"), report("2026-12-15T11:00:00+01:00", [
            device("Velmora Leaf SemiPro HS", "60042", "1.9.3", "1.9.3", "skipped",
                   "already up to date", "up_to_date")]))
        # A host where nothing ran: the program's error document.
        write(os.path.join(b, "2026-12-15_11-05-00.json"),
              {"format": {"name": "velmora-error", "version": 1}, "code": "no_device",
               "exit_code": 2, "message": "no device is attached", "lock_holder": None})
        # Hostile files, each of which must become a row saying what is wrong with it.
        self.hostile = {
            "truncated.json": "cannot be read: it is no JSON",
            "wrong.json": "cannot be read: it is not a run report of this program",
            "fifo.json": "cannot be read: it is not a regular file",
            "link.json": "cannot be read: it is a symbolic link",
            "huge.json": "cannot be read: it is larger than a report can be",
        }
        write(os.path.join(b, "truncated.json"), '{"format": {"name": "velmora-run-report", "ver')
        write(os.path.join(b, "wrong.json"), {"format": {"name": "someone-else", "version": 3}})
        os.mkfifo(os.path.join(b, "fifo.json"))
        os.symlink(os.path.join(a, "2026-12-15_10-30-05.json"), os.path.join(b, "link.json"))
        with open(os.path.join(b, "huge.json"), "wb") as file:
            file.truncate(65 << 20)
        # A link to a folder (here a loop) is not followed.
        os.symlink(self.tree, os.path.join(a, "loop"))
        # The text twins of the reports are not read.
        write(os.path.join(a, "2026-12-15_10-30-05.txt"), "not json")

    def tearDown(self):
        self.dir.cleanup()

    def merge(self, *arguments, expect=1):
        # Nothing may hang: a FIFO is never waited for.
        result = subprocess.run([CLI, "report", "merge", *arguments], capture_output=True,
                                timeout=60)
        self.assertEqual(result.returncode, expect, result.stderr.decode())
        return result.stdout

    def test_csv_is_rfc4180_and_safe_in_a_spreadsheet(self):
        out = self.merge("--format", "csv", "--host-from-folder", self.tree)
        self.assertIn(b"\r\n", out)
        self.assertNotIn(b"\x1b", out)
        rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
        by_device = {row["device"]: row for row in rows}
        # The formula is text, its quotes and commas intact.
        self.assertIn("'" + FORMULA, by_device)
        self.assertEqual(by_device["'" + FORMULA]["verdict_text"],
                         VERDICT.replace("\n", "\\n"))
        self.assertEqual(by_device["'" + FORMULA]["status"], "fail")
        self.assertIn(MARKUP, by_device)
        self.assertEqual(by_device[MARKUP]["serial"], "'-5")
        self.assertIn("Leaf\\nDune\\r2xHS\\x1B[2J\\x07", by_device)
        for row in rows:
            for value in row.values():
                self.assertFalse(value[:1] in ("=", "+", "-", "@"), value)
        self.assertEqual(list(rows[0].keys()), [
            "host", "run_started", "outcome", "device", "serial", "firmware_before",
            "firmware_after", "verdict", "verdict_text", "status", "duration_ms", "file"])
        files = {os.path.basename(row["file"]): row for row in rows if row["outcome"] == "unreadable"}
        self.assertEqual(set(files), set(self.hostile))
        for name, why in self.hostile.items():
            self.assertTrue(files[name]["verdict_text"].startswith(why), files[name])
            self.assertEqual(files[name]["host"], "bench-b")
        error = [row for row in rows if row["outcome"] == "error"]
        self.assertEqual([(e["host"], e["verdict"], e["verdict_text"]) for e in error],
                         [("bench-b", "no_device", "no device is attached")])
        # Four devices of the newest run, one of the run before, one of bench-b.
        self.assertEqual(len(rows), 4 + 1 + 1 + 1 + len(self.hostile))

    def test_html_is_one_page_that_fetches_nothing_and_escapes_every_text(self):
        out = self.merge("--format", "html", "--host-from-folder", self.tree).decode("utf-8")

        class Page(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.tags, self.text, self.failed_rows, self.scripts = [], [], 0, 0
                self.fetching = []

            def handle_starttag(self, tag, attrs):
                attrs = dict(attrs)
                self.tags.append(tag)
                self.scripts += tag == "script"
                for name in ("src", "href", "action", "srcset", "data", "poster"):
                    if name in attrs:
                        self.fetching.append((tag, name))
                if tag in ("img", "iframe", "link", "object", "embed"):
                    self.fetching.append((tag, ""))
                if tag == "tr" and attrs.get("class") == "fail":
                    self.failed_rows += 1

            def handle_data(self, data):
                self.text.append(data)

        page = Page()
        page.feed(out)
        self.assertEqual(page.fetching, [])
        self.assertEqual(page.scripts, 1)
        self.assertNotIn("fetch(", out)
        self.assertNotIn("XMLHttpRequest", out)
        self.assertIn("Content-Security-Policy", out)
        text = "".join(page.text)
        # The hostile texts are text on the page, never markup.
        self.assertIn(MARKUP, text)
        self.assertIn('<img src=x onerror=alert(1)>, "quoted"\\nsecond line', text)
        self.assertNotIn("<img", out)
        self.assertNotIn("\x1b", out)
        # Failed rows say so in words and with an icon, beside their colour.
        failed = 1 + 1 + len(self.hostile)  # the formula's device, the error, the files
        self.assertEqual(out.count("\u2716</span> FAILED"), failed)
        # The table's failed rows, and in the counts per host both hosts.
        self.assertEqual(page.failed_rows, failed + 2)
        self.assertIn("Rows per verdict", text)
        self.assertIn("Rows per host", text)

    def test_junit_validates_and_reads_in_junitparser(self):
        out = self.merge("--format", "junit", "--host-from-folder", self.tree)
        path = os.path.join(self.dir.name, "fleet.xml")
        with open(path, "wb") as file:
            file.write(out)
        lint = subprocess.run(["xmllint", "--noout", "--schema", XSD, path],
                              capture_output=True, timeout=60)
        self.assertEqual(lint.returncode, 0, lint.stderr.decode())
        suites = {suite.name: suite for suite in junitparser.JUnitXml.fromfile(path)}
        self.assertEqual(set(suites), {"bench-a %3", "bench-b"})
        cases = {case.name: case for case in suites["bench-a %3"]}
        failing = cases[FORMULA + ", serial 20417"]
        self.assertFalse(failing.is_passed)
        self.assertEqual(failing.result[0].message, VERDICT.replace("\n", "\\n"))
        self.assertTrue(cases[MARKUP + ", serial -5"].is_passed)  # already up to date
        self.assertTrue(cases["Leaf\\nDune\\r2xHS\\x1B[2J\\x07, serial 52001"].is_skipped)
        self.assertEqual(suites["bench-a %3"].failures, 1)
        self.assertEqual(suites["bench-b"].failures, 1 + len(self.hostile))
        self.assertEqual(suites["bench-b"].tests, 2 + len(self.hostile))

    def test_json_holds_the_same_rows(self):
        rows = json.loads(self.merge("--format", "json", "--host-from-folder", self.tree))
        self.assertEqual(rows["format"], {"name": "velmora-fleet-report", "version": 1})
        self.assertFalse(rows["plan"])
        named = {row["name"]: row for row in rows["rows"] if row["name"] is not None}
        # JSON keeps every character; the version objects are the report's own.
        self.assertEqual(named[NEWLINE]["skip_reason"], "excluded")
        self.assertEqual(named[FORMULA]["verdict_text"], VERDICT)
        self.assertEqual(named[FORMULA]["firmware"], {"text": "4.1.0", "numbers": None})
        self.assertEqual(named[FORMULA]["duration_ms"], 1500)

    def test_latest_keeps_each_devices_newest_run(self):
        rows = json.loads(self.merge("--format", "json", "--latest", "--host-from-folder",
                                     self.tree))["rows"]
        orbel = [row for row in rows if row["serial"] == "10231"]
        self.assertEqual([row["started"] for row in orbel], ["2026-12-15T10:30:05+01:00"])
        self.assertEqual(sum(row["outcome"] == "unreadable" for row in rows), len(self.hostile))

    def test_without_host_from_folder_the_report_names_its_host(self):
        rows = json.loads(self.merge("--format", "json", self.tree))["rows"]
        hosts = {row["host"] for row in rows if row["outcome"] != "unreadable"}
        # Format 3 names its host; format 2 and the error document do not.
        self.assertEqual(hosts, {"the-machine", ""})

    def test_exit_code_output_file_and_paths(self):
        good = os.path.join(self.tree, "bench-b", "2026-12-15_11-00-00.json")
        self.merge("--format", "csv", good, expect=0)
        target = os.path.join(self.dir.name, "fleet.csv")
        self.assertEqual(self.merge("--output", target, good, expect=0), b"")
        with open(target, encoding="utf-8") as file:
            self.assertEqual(len(list(csv.reader(file))), 2)
        # A path that is not there is a row of its own; the others are merged all the same.
        out = self.merge("--format", "csv", good, os.path.join(self.dir.name, "gone.json"))
        self.assertEqual(out.count(b"No such file or directory"), 1)
        self.assertEqual(out.count(b"Velmora Leaf SemiPro HS"), 1)
        # A table that cannot be written says why, and fails.
        result = subprocess.run([CLI, "report", "merge", "--output",
                                 os.path.join(self.dir.name, "no", "such", "f.csv"), good],
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"the table cannot be written", result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
