#!/usr/bin/env python3
"""Compares the sheet a print queue made of a page with the page as designed (both PDFs).

  slip_check.py QUEUED.pdf DESIGNED.pdf WxH same|turned

QUEUED's first page shows a W x H point sheet (within 2 pt, a page rotation counted); with
`same` every word of DESIGNED lies at its place on it within 1.5 pt, with `turned` every word
is turned a quarter about the sheet: its box is DESIGNED's box turned either way."""
import re
import subprocess
import sys


def sheet(pdf):
    info = subprocess.run(['pdfinfo', pdf], check=True, capture_output=True, text=True).stdout
    w, h = map(float, re.search(r'Page size: +([\d.]+) x ([\d.]+)', info).groups())
    rot = int(re.search(r'Page rot: +(\d+)', info).group(1))
    return (h, w) if rot % 180 else (w, h)


def words(pdf):
    html = subprocess.run(['pdftotext', '-bbox', pdf, '-'], check=True, capture_output=True,
                          text=True).stdout
    return [(t, tuple(map(float, b))) for *b, t in re.findall(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', html)]


def main():
    queued, designed, size, how = sys.argv[1:5]
    want = tuple(map(float, size.split('x')))
    got = sheet(queued)
    if any(abs(a - b) > 2 for a, b in zip(got, want)):
        sys.exit('the sheet is %.1f x %.1f pt, not %s' % (got + (size,)))
    dw, dh = sheet(designed)
    qw = words(queued)
    dwords = words(designed)
    if [t for t, _ in qw] != [t for t, _ in dwords] or not qw:
        sys.exit('the words differ: %s against %s' % (qw, dwords))
    for (t, (x0, y0, x1, y1)), (_, q) in zip(dwords, qw):
        if how == 'same':
            places = [(x0, y0, x1, y1)]
        else:  # a quarter turn either way onto the turned sheet
            places = [(dh - y1, x0, dh - y0, x1), (y0, dw - x1, y1, dw - x0)]
        if not any(max(abs(a - b) for a, b in zip(p, q)) <= 1.5 for p in places):
            sys.exit('%s lies at %s, not at %s' % (t, q, ' or '.join(map(str, places))))


main()
