#!/usr/bin/python3
# Writes import_fixture.xls, the binary workbook the spreadsheet tests read.
# Run once with Debian's python3-xlwt; the output is committed, so neither
# the build nor the tests need this script.
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
datetime_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")

contacts = book.add_sheet("Contacts")
header = ["Name", "Mobile", "City", "", "Born", "name", "Score"]
for c, text in enumerate(header):
    if text:
        contacts.write(0, c, text)
rows = [
    ["Ann O'Neil", 6281234567, "Jakarta", None, datetime.date(1990, 5, 17), "dup", 1.5],
    ["Budi", "+62 (812) 555-01", "Bandung", "x", datetime.datetime(2024, 2, 29, 13, 45, 10), None, 2],
    ["Élodie Ünal", None, "Zürich", None, None, None, -3.25],
]
for r, values in enumerate(rows, start=1):
    for c, value in enumerate(values):
        if value is None:
            continue
        if isinstance(value, datetime.datetime):
            contacts.write(r, c, value, datetime_style)
        elif isinstance(value, datetime.date):
            contacts.write(r, c, value, date_style)
        else:
            contacts.write(r, c, value)

messages = book.add_sheet("Messages")
messages.write(0, 0, "MOBILE")
messages.write(0, 1, "TEXT")
messages.write(1, 0, "0812 345 678")
messages.write(1, 1, "Hello there")
messages.write(2, 0, "")
messages.write(2, 1, "no number")
messages.write(3, 0, 628111222333)

book.add_sheet("Empty")
book.save("import_fixture.xls")
