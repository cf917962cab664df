#!/usr/bin/env bash
# The table of results as another program reads it: Python's csv module, in
# its strict mode, reads kestrova --csv's output of the golden answers as
# three records of 31 fields ended by CR LF, the header's names and every
# figure a number.
#   csv_reader_test.sh <kestrova> <two_analyses.answers>
set -euo pipefail
program=$1 answers=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$program" --csv <"$answers" >"$scratch/results.csv"
python3 - "$scratch/results.csv" <<'PYTHON'
import csv, sys

with open(sys.argv[1], newline="", encoding="utf-8") as table:
    raw = table.read()
assert raw.endswith("\r\n") and raw.count("\r\n") == raw.count("\n") == 3, repr(raw)
rows = list(csv.reader(raw.splitlines(keepends=True), strict=True))
assert len(rows) == 3, rows
assert all(len(row) == 31 for row in rows), [len(row) for row in rows]
header = rows[0]
assert header[0] == "Analysis" and header[26] == "Pounds of freight per week", header
assert header[27:] == ["Total Fixed Expense", "Total Variable Expenses", "Total Revenue", "Net Pre-Tax Earnings"], header
for number, row in enumerate(rows[1:], start=1):
    assert row[0] == str(number), row
    figures = [float(field) for field in row[1:]]
    assert figures[0] == {1: 2000, 2: 2700}[number], row
    assert figures[-1] == {1: 93099, 2: 149524}[number], row
PYTHON
