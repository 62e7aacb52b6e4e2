#!/usr/bin/env python3
"""Reads an export of the book back with Python's csv module and compares it with the book's
own figures: usage check_csv_export.py FOLDER (book.csv and figures.json, as bench_export
leaves them with NM_EXPORT_ROUNDTRIP=FOLDER).

figures.json holds the totals ("records", "income_cents", "expense_cents") and, in file order,
each record's figure as the app counts it ("rows": {"cents": signed, income positive, and
"stored": the stored amount text}). Every row must read back as its figure, value and direction,
and its stored text must stand in the row (in the amount column or the remark)."""
import csv
import json
import re
import sys
from decimal import Decimal, InvalidOperation, ROUND_HALF_UP

AMOUNT, REMARK = 2, 4


def cents(text):
    # "+12.50", "-12.5", "0.00": a signed decimal, nothing else.
    if not text or text[0] not in "+-0123456789":
        raise ValueError(f"amount {text!r} is not a number")
    try:
        value = Decimal(text)
    except InvalidOperation:
        raise ValueError(f"amount {text!r} is not a number") from None
    if not value.is_finite() or value != value.quantize(Decimal("0.01"), rounding=ROUND_HALF_UP):
        raise ValueError(f"amount {text!r} is not a whole number of cents")
    return int(value * 100)


def shows_stored(row, stored):
    # As the amount itself ("12.5" as "-12.5", "0" as "0.00"), or kept in the remark.
    shown = row[AMOUNT].lstrip("+-")
    if re.fullmatch(r"[0-9]*\.?[0-9]*", stored) and re.search("[0-9]", stored):
        try:
            if Decimal(stored) == Decimal(shown):
                return True
        except InvalidOperation:
            pass
    return stored in row[REMARK]


def main(folder):
    with open(f"{folder}/figures.json", encoding="utf-8") as f:
        figures = json.load(f)
    expected_rows = figures.pop("rows", None)
    records = income = expense = 0
    problems = []
    with open(f"{folder}/book.csv", newline="", encoding="utf-8") as f:
        rows = csv.reader(f)
        title = next(rows, None)
        for row in rows:
            if not row:
                continue  # the empty line after each day
            if len(row) != len(title):
                sys.exit(f"row with {len(row)} fields: {row}")
            try:
                amount = cents(row[AMOUNT])
            except ValueError as e:
                problems.append(f"row {records + 1}: {e}")
                amount = 0
            if expected_rows is not None and records < len(expected_rows):
                want = expected_rows[records]
                if amount != want["cents"]:
                    problems.append(f"row {records + 1}: {row[AMOUNT]!r} reads {amount}, the app counts {want['cents']}")
                if not shows_stored(row, want["stored"]):
                    problems.append(f"row {records + 1}: the stored text {stored!r} is not in {row}")
            records += 1
            if amount > 0:
                income += amount
            else:
                expense -= amount
    if expected_rows is not None and records != len(expected_rows):
        problems.append(f"{records} rows for {len(expected_rows)} records")
    got = {"records": records, "income_cents": income, "expense_cents": expense}
    if got != figures:
        problems.append(f"export {got} != book {figures}")
    if problems:
        sys.exit("\n".join(problems))
    print(f"round trip ok: {got}")


if __name__ == "__main__":
    main(sys.argv[1])
