#!/usr/bin/env python3
"""Writes sample files with the program's own writers and reads them back with outside programs:
Python's csv module, openpyxl, LibreOffice (to CSV and ODS), qpdf and poppler's tools.

Usage: check_outside_readers.py SAMPLES_PROGRAM
"""
import csv
import datetime
import html
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import openpyxl

passed = 0
failed = []


def check(what, got, want):
    global passed
    if got == want:
        passed += 1
    else:
        failed.append(f"{what}: got {got!r}, want {want!r}")


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


MONEY = '"$"#,##0.00;[Red]\\-"$"#,##0.00'
DATE = "yyyy\\-mm\\-dd"
PERCENT = "0.0%"
INTEGER = "#,##0"

NAMES = ["Budget", "budget (2)", "BUDGET (3)", "Q1Q2 plan", "Sheet",
         "A very long sheet name that is ", "A very long sheet name that (2)",
         "Mine & yours' sheet"]

PAYEES = ["Smith, J", 'The "Best" Caf\u00e9', "Line\nfeed", "Cr\u00e8me br\u00fbl\u00e9e",
          "=SUM(A1:A2)", "+1 555 0100", "-42", "-minus", "@home", "\u20ac and \u2192"]
# What the CSV export makes of them: a formula-like text gets an apostrophe, a number does not.
CSV_PAYEES = ["Smith, J", 'The "Best" Caf\u00e9', "Line\nfeed", "Cr\u00e8me br\u00fbl\u00e9e",
              "'=SUM(A1:A2)", "'+1 555 0100", "-42", "'-minus", "'@home", "\u20ac and \u2192"]
HYPERLINK = '=HYPERLINK("http://x.example","y")'


def amount(cents):
    sign = "-" if cents < 0 else ""
    return f"{sign}{abs(cents) // 100}.{abs(cents) % 100:02d}"


def check_csv(folder):
    path = os.path.join(folder, "transactions.csv")
    raw = open(path, "rb").read()
    check("csv has no byte-order mark", raw[:3] == b"\xef\xbb\xbf", False)
    check("csv lines end with CR LF", raw.count(b"\r\n"), 11)
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    want = [["Date", "Account", "Payee", "Memo", "Amount", "Category"]]
    for i, payee in enumerate(CSV_PAYEES, start=1):
        memo = "'" + HYPERLINK if i == 5 else ""
        want.append([f"2026-01-{i:02d}", "Checking", payee, memo, amount(-1234 * i), "Food"])
    check("csv fields", rows, want)


def check_openpyxl(folder):
    empty = openpyxl.load_workbook(os.path.join(folder, "empty.xlsx"))
    check("empty workbook sheets", empty.sheetnames, ["Sheet"])

    names = openpyxl.load_workbook(os.path.join(folder, "names.xlsx"))
    check("sheet titles", names.sheetnames, NAMES)
    for ws in names:
        check(f"{ws.title}: frozen", ws.freeze_panes, "A2")
        check(f"{ws.title}: filter", ws.auto_filter.ref, "A1:B2")

    book = openpyxl.load_workbook(os.path.join(folder, "table.xlsx"))
    ws = book["Spending"]
    check("table frozen under its header", ws.freeze_panes, "A4")
    check("table filter stops before the total", ws.auto_filter.ref, "A3:F6")
    for ref, fmt in [("A4", DATE), ("B4", MONEY), ("C4", PERCENT), ("D4", INTEGER),
                     ("E4", "General"), ("B6", MONEY), ("B7", MONEY)]:
        check(f"{ref} number format", ws[ref].number_format, fmt)
    for ref in ["A3", "E3", "F4", "A7", "B7"]:
        check(f"{ref} bold", ws[ref].font.b, True)
    check("header text is white", ws["A3"].font.color.rgb, "FFFFFFFF")
    check("plain text is not bold", bool(ws["F5"].font.b), False)
    check("title size", ws["A1"].font.sz, 16.0)
    check("note italic", ws["A2"].font.i, True)
    check("header row height", ws.row_dimensions[3].height, 20.0)
    check("title row height", ws.row_dimensions[1].height, 24.0)
    check("formula", ws["B6"].value, "=B4+B5")
    check("total formula", ws["B7"].value, "=SUM(B4:B6)")
    check("40,000 characters cut", len(ws["F5"].value), 32767)
    check("text with curly quotes, euro and arrow", ws["F6"].value,
          "Caf\u00e9 \u201cquoted\u201d \u20ac \u2192")
    widths = {col: ws.column_dimensions[col].width for col in "ABCDEF"}
    check("column widths", widths, {"A": 12.5, "B": 12, "C": 9, "D": 11, "E": 11, "F": 62})

    values = openpyxl.load_workbook(os.path.join(folder, "table.xlsx"), data_only=True)["Spending"]
    check("date", values["A4"].value, datetime.datetime(2026, 1, 31))
    check("money", values["B4"].value, -1234.56)
    check("percent", values["C4"].value, 0.25)
    check("integer", values["D4"].value, 1234567)
    check("small number", values["E4"].value, 1e-7)
    check("cached formula value is the sum it names", values["B6"].value,
          round(values["B4"].value + values["B5"].value, 2))
    check("cached total is the sum it names", values["B7"].value,
          round(sum(values[f"B{r}"].value for r in (4, 5, 6)), 2))

    tx = openpyxl.load_workbook(os.path.join(folder, "transactions.xlsx"))["Transactions"]
    check("export frozen", tx.freeze_panes, "A2")
    check("export filter", tx.auto_filter.ref, "A1:F11")
    check("export header bold", [tx.cell(1, c).font.b for c in range(1, 7)], [True] * 6)
    check("export payees kept as text", [tx.cell(r, 3).value for r in range(2, 12)], PAYEES)
    check("export memo kept as text", tx["D6"].value, HYPERLINK)
    check("export dates", (tx["A2"].value, tx["A2"].number_format),
          (datetime.datetime(2026, 1, 1), DATE))
    check("export amounts", [(tx.cell(r, 5).value, tx.cell(r, 5).number_format) for r in (2, 11)],
          [(-12.34, MONEY), (-123.4, MONEY)])


def lo_convert(profile, target, outdir, files, env):
    return subprocess.Popen(
        ["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
         "--convert-to", target, "--outdir", outdir] + files,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)


def check_libreoffice(folder):
    books = sorted(f for f in os.listdir(folder) if f.endswith(".xlsx"))
    files = [os.path.join(folder, f) for f in books]
    env = dict(os.environ, HOME=folder)
    ods_dir, csv_dir = os.path.join(folder, "ods"), os.path.join(folder, "lo-csv")
    # One start for all the workbooks per target, both targets at once with their own profiles.
    every_sheet = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
    jobs = [lo_convert(os.path.join(folder, "lo-profile-ods"), "ods", ods_dir, files, env),
            lo_convert(os.path.join(folder, "lo-profile-csv"), every_sheet, csv_dir, files, env)]
    for job, what in zip(jobs, ["ods", "csv"]):
        out, err = job.communicate(timeout=240)
        check(f"LibreOffice to {what} exits 0", job.returncode, 0)
        check(f"LibreOffice to {what} reports no error", "Error" in out + err, False)
    for book in books:
        stem = book[:-5]
        ods = os.path.join(ods_dir, stem + ".ods")
        ok = os.path.exists(ods) and zipfile.ZipFile(ods).testzip() is None
        check(f"{book} converted to ODS", ok, True)
    sheets = sorted(f for f in os.listdir(csv_dir))
    check("every sheet converted to CSV", sheets, sorted(
        ["empty-Sheet.csv", "table-Spending.csv", "transactions-Transactions.csv"] +
        [f"names-{n}.csv" for n in NAMES]))
    with open(os.path.join(csv_dir, "table-Spending.csv"), newline="", encoding="utf-8") as f:
        table = list(csv.reader(f))
    check("LibreOffice reads the header", table[2], ["Month", "Spent", "Share", "Lines", "Ratio", "Remark"])
    check("LibreOffice reads the values", table[3][:5], ["2026-01-31", "-1234.56", "25%", "1234567", "0.0000001"])
    check("LibreOffice reads the formulas' values", [table[5][1], table[6][:2]],
          ["-1234.51", ["Total", "-2469.02"]])
    with open(os.path.join(csv_dir, "transactions-Transactions.csv"), newline="", encoding="utf-8") as f:
        tx = list(csv.reader(f))
    check("LibreOffice keeps the payees as text", [row[2] for row in tx[1:]], PAYEES)


def check_pdfs(folder):
    pdfs = ["report.pdf", "wide.pdf", "glyphs.pdf"]
    for name in pdfs:
        r = run("qpdf", "--check", os.path.join(folder, name))
        check(f"qpdf --check {name}", (r.returncode, r.stderr), (0, ""))

    report = os.path.join(folder, "report.pdf")
    info = dict(re.findall(r"^([^:]+):\s*(.*)$", run("pdfinfo", report).stdout, re.M))
    check("pdfinfo", {k: info.get(k) for k in ["Pages", "Page size", "Title", "Producer", "PDF version"]},
          {"Pages": "2", "Page size": "612 x 792 pts (letter)",
           "Title": "Cash flow \u201cQ1\u201d \u2013 \u20ac", "Producer": "Marlow", "PDF version": "1.5"})
    fonts = [line.split() for line in run("pdffonts", report).stdout.splitlines()[2:]]
    check("pdffonts", sorted(f[:7] for f in fonts),
          [["Helvetica", "Type", "1", "WinAnsi", "no", "no", "no"],
           ["Helvetica-Bold", "Type", "1", "WinAnsi", "no", "no", "no"]])

    pages = run("pdftotext", "-layout", report, "-").stdout.split("\f")
    first, second = pages[0], pages[1]
    lines = [line.strip() for line in first.splitlines()]
    check("title", lines[0], "Cash flow \u201cQ1\u201d \u2013 \u20ac")
    check("an arrow prints as ?", lines[1], "January to March 2026 ? all sides")
    paragraph = ("This paragraph is long enough to wrap across more than one line of the page, so "
                 "that the reader sees the words carried over to the next line without any being cut "
                 "in half.")
    start = next(i for i, line in enumerate(lines) if line.startswith("This paragraph"))
    check("paragraph wrapped at a word", " ".join(lines[start:start + 2]), paragraph)
    check("a cut cell ends in an ellipsis", "\u2026" in first, True)
    footer = "Cash flow \u201cQ1\u201d \u2013 \u20ac Page {} of 2"
    check("footer of page 1", " ".join(lines[-1].split()), footer.format(1))
    second_lines = [" ".join(line.split()) for line in second.splitlines() if line.strip()]
    check("table header repeated on page 2", second_lines[0], "Month Money in Money \u2026 Remark")
    check("footer of page 2", second_lines[-1], footer.format(2))
    check("curly quotes and dashes", "Made on 2026-04-01 \u2014 \u2018single\u2019 and \u201cdouble\u201d"
          in second, True)

    # Right-aligned cells end at the right edge only if poppler's Helvetica widths are ours.
    bbox = run("pdftotext", "-bbox", os.path.join(folder, "glyphs.pdf"), "-").stdout
    words = re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">(.*?)</word>',
                       bbox)
    runs = {html.unescape(t)[0]: float(x_max) for _, x_max, t in words
            if len(html.unescape(t)) == 20 and len(set(html.unescape(t))) == 1}
    check("every printable character measured", len(runs), 94)
    off = {c: round(x - 558, 3) for c, x in runs.items() if abs(x - 558) > 0.05}
    check("glyph widths agree with poppler's Helvetica", off, {})


def main():
    samples = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="marlow-outside-") as folder:
        r = run(samples, folder)
        check("samples written", (r.returncode, r.stderr), (0, ""))
        if r.returncode == 0:
            for step in (check_csv, check_openpyxl, check_libreoffice, check_pdfs):
                try:
                    step(folder)
                except Exception as e:  # a reader that cannot even open a file fails the step
                    failed.append(f"{step.__name__}: {type(e).__name__}: {e}")
    for f in failed:
        print("FAILED", f)
    print(f"{passed} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
