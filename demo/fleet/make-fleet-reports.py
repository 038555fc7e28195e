#!/usr/bin/python3
"""Writes the saved reports of a demo fleet, as the fleet playbook keeps them on the controller
(<folder>/<host>/<time>.json), for the fleet table's picture and its layout test: four test
benches of the demo bench's devices, one updated, one where the Logger fails, one already up to
date, and one with no device attached.

Usage: make-fleet-reports.py FOLDER
"""
import json
import os
import sys


def version(text):
    return {"text": text, "numbers": [int(part) for part in text.split(".")]}


def device(name, serial, before, after, result, text, skip=None, start=0, seconds=0):
    taken = skip is None
    return {"name": name, "serial": serial, "card": 0, "channel": 0, "driver": "qcany",
            "firmware": version(before), "offered": version(after),
            "selected_set_folder": "currentdir" if taken else None,
            "after": version(after if result == "updated" else before),
            "version_changed": result == "updated", "programmed": taken and result != "not_programmed",
            "library_status": 0 if taken else None, "restarted": taken,
            "error": None, "result": result, "skip_reason": skip, "result_text": text,
            "started": f"2026-12-15T10:{30 + start // 60:02d}:{start % 60:02d}+01:00" if taken else None,
            "duration_ms": seconds * 1000 + 250 if taken else None}


def report(host, started, outcome, devices):
    return {"format": {"name": "velmora-run-report", "version": 3},
            "program": "velmora-firmware-update", "started": started, "ended": started,
            "package": "/srv/firmware/velmora-2026.12", "package_size": 4718592, "package_files": 14,
            "host": host, "machine": None, "program_version": "1.0.0", "outcome": outcome,
            "status_text": "Success!" if outcome == "success" else "Failure!",
            "power_cycle_required": False, "list_read_after_run": True,
            "devices": devices, "log": []}


def main(folder):
    updated = [
        device("Velmora Orbel USB HS", "10231", "3.4.12", "3.5.31", "updated", "updated", start=2, seconds=41),
        device("Velmora Orbel Pro 2xHS", "20417", "4.1.9", "4.2.28", "updated", "updated", start=45, seconds=38),
        device("Velmora Leaf Dune 2xHS", "52001", "5.1.40", "5.2.58", "updated", "updated", start=84, seconds=52),
        device("Velmora Leaf SemiPro HS", "60042", "1.9.3", "1.9.3", "skipped",
               "skipped: no firmware in this package", "no_firmware"),
    ]
    failing = [
        device("Velmora Orbel USB HS", "10232", "3.4.12", "3.5.31", "updated", "updated", start=2, seconds=40),
        device("Velmora Orbel Pro Logger", "20933", "4.1.9", "4.2.28", "failed",
               "failed (status -9): No firmware image in /srv/firmware/velmora-2026.12/morbel fits "
               "card 7 (product 0x30008833:0x00000073)", start=44, seconds=3),
        device("Velmora Orbel USB HS rev B", "10877", "3.5.20", "3.6.2", "not_programmed",
               "not programmed because an earlier device failed", start=48, seconds=0),
    ]
    current = [
        device("Velmora Orbel USB HS", "10233", "3.5.31", "3.5.31", "skipped", "already up to date",
               "up_to_date"),
        device("Velmora Leaf Dune 2xHS v2", "52310", "6.0.44", "6.0.44", "skipped",
               "already up to date", "up_to_date"),
    ]
    benches = {
        "bench-01": report("bench-01", "2026-12-15T10:30:00+01:00", "success", updated),
        "bench-02": report("bench-02", "2026-12-15T10:30:01+01:00", "failure", failing),
        "bench-03": report("bench-03", "2026-12-15T10:30:01+01:00", "success", current),
        "bench-04": {"format": {"name": "velmora-error", "version": 1}, "code": "no_device",
                     "exit_code": 2, "message": "no device is attached", "lock_holder": None},
    }
    for host, document in benches.items():
        os.makedirs(os.path.join(folder, host), exist_ok=True)
        with open(os.path.join(folder, host, "2026-12-15_10-30-00.123456.json"), "w",
                  encoding="utf-8") as file:
            json.dump(document, file, indent=4)


if __name__ == "__main__":
    main(sys.argv[1])
