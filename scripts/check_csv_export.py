#!/usr/bin/env python3
"""Reads an export of the book back with Python's csv module and compares it with the book's
own figures: usage check_csv_export.py FOLDER (book.csv and figures.json, as bench_export
leaves them with NM_EXPORT_ROUNDTRIP=FOLDER)."""
import csv
import json
import sys
from decimal import Decimal


def cents(text):
    # "+12.50", "-12.5", "0.00"; a leading apostrophe marks a guarded text field.
    text = text.lstrip("'")
    return int((Decimal(text) * 100).to_integral_value())


def main(folder):
    with open(f"{folder}/figures.json", encoding="utf-8") as f:
        figures = json.load(f)
    records = income = expense = 0
    with open(f"{folder}/book.csv", newline="", encoding="utf-8") as f:
        rows = csv.reader(f)
        title = next(rows, None)
        for row in rows:
            if not row:
                continue  # the empty line after each day
            if len(row) != len(title):
                sys.exit(f"row with {len(row)} fields: {row}")
            records += 1
            amount = cents(row[2])
            if amount > 0:
                income += amount
            else:
                expense -= amount
    got = {"records": records, "income_cents": income, "expense_cents": expense}
    if got != figures:
        sys.exit(f"export {got} != book {figures}")
    print(f"round trip ok: {got}")


if __name__ == "__main__":
    main(sys.argv[1])
