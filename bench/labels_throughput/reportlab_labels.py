#!/usr/bin/python3
"""The plain-script anchor of the label throughput benchmark: the same
records and sheet as run.sh gives labelprint (A4, 3 x 9 labels of
63.5 x 29.6 mm), drawn with ReportLab: one line of the name in a CID font
(STSong-Light, not embedded) and the record's value as a Code 128 barcode.

  reportlab_labels.py LABELS.db OUT.pdf
"""
import sqlite3
import sys

from reportlab.graphics.barcode.code128 import Code128
from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfgen import canvas

# The sheet, as make_glabels_doc.py and data/Print.frf lay it out.
COLUMNS, ROWS = 3, 9
LABEL_W, LABEL_H = 63.5 * mm, 29.6 * mm
PITCH_X = 66.0 * mm
LEFT = (210.0 * mm - COLUMNS * LABEL_W - (COLUMNS - 1) * (PITCH_X - LABEL_W)) / 2
TOP = (297.0 * mm - ROWS * LABEL_H) / 2
FONT = "STSong-Light"


def main(db_path, pdf_path):
    pdfmetrics.registerFont(UnicodeCIDFont(FONT))
    pdf = canvas.Canvas(pdf_path, pagesize=A4)
    _, page_h = A4
    per_sheet = COLUMNS * ROWS
    db = sqlite3.connect(db_path)
    at = 0
    for barcode, name in db.execute("select barcode, name from labels order by id"):
        if at and at % per_sheet == 0:
            pdf.showPage()
        slot = at % per_sheet
        x = LEFT + (slot % COLUMNS) * PITCH_X
        y = page_h - TOP - (slot // COLUMNS + 1) * LABEL_H
        pdf.setFont(FONT, 9)
        pdf.drawString(x + 3 * mm, y + LABEL_H - 6 * mm, name)
        code = Code128(barcode, barHeight=14 * mm, barWidth=0.3 * mm, humanReadable=True)
        code.drawOn(pdf, x + 3 * mm, y + 3 * mm)
        at += 1
    pdf.showPage()
    pdf.save()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
