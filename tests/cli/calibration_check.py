#!/usr/bin/env python3
"""Measures printed PDFs for the calibration tests, with the words pdftotext -bbox finds
(positions in millimetres from the sheet's top-left corner).

  moved BASE.pdf OTHER.pdf OX OY SX SY TOL
      every word of OTHER lies where BASE's lies moved by OX, OY (mm) after scaling by SX, SY
      per cent about the sheet's corner, within TOL mm
  moved BASE.pdf OTHER.pdf OX OY SX SY TOL RIGID RIGID_TOL
      the same, but words matching the regular expression RIGID within RIGID_TOL mm
  measure NOMINAL.pdf PRINTED.pdf
      where crosshairs A and B of a calibration sheet landed on PRINTED, read off the
      printed rulers against NOMINAL's: prints XA,YA,XB,YB
  cancels ERROR.conf CORRECTION.conf TOL
      a printer that errs by ERROR (a calibration file), sent what CORRECTION makes of the
      marks of an A4 sheet, puts them within TOL mm of their places"""
import math
import re
import subprocess
import sys

MM = 25.4 / 72


def words(pdf):
    html = subprocess.run(['pdftotext', '-bbox', pdf, '-'], check=True, capture_output=True,
                          text=True).stdout
    found = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">'
                       r'([^<]*)</word>', html)
    return [(t, float(a) * MM, float(b) * MM, float(c) * MM, float(d) * MM)
            for a, b, c, d, t in found]


def read_conf(path):
    v = {'offset-x': 0.0, 'offset-y': 0.0, 'scale-x': 0.0, 'scale-y': 0.0, 'skew': 0.0}
    for line in open(path):
        line = line.strip()
        if line and not line.startswith('#'):
            k, x = line.split('=')
            v[k.strip()] = float(x)
    return v


def sheet_map(c):
    t = math.radians(c['skew'])
    sx, sy = 1 + c['scale-x'] / 100, 1 + c['scale-y'] / 100
    return lambda x, y: (c['offset-x'] + math.cos(t) * sx * x - math.sin(t) * sy * y,
                         c['offset-y'] + math.sin(t) * sx * x + math.cos(t) * sy * y)


def ruler(ws, side):
    """The numbers of the top ruler (by their left edges) or of the left ruler (by their
    tops), by their text."""
    if side == 'top':
        return {w[0]: w[1] for w in ws if w[0].isdigit() and w[2] < 15 and w[1] > 15}
    return {w[0]: w[2] for w in ws if w[0].isdigit() and w[1] < 15 and w[2] > 15}


def fit(nominal, printed):
    """The straight line through the printed positions of the nominal ones (least
    squares)."""
    pairs = [(nominal[k], printed[k]) for k in nominal if k in printed]
    if len(pairs) < 2:
        sys.exit('the rulers were not found')
    n = len(pairs)
    mx = sum(p[0] for p in pairs) / n
    my = sum(p[1] for p in pairs) / n
    b = sum((p[0] - mx) * (p[1] - my) for p in pairs) / sum((p[0] - mx) ** 2 for p in pairs)
    return lambda v: my + b * (v - mx)


def main():
    mode = sys.argv[1]
    if mode == 'moved':
        base, other = words(sys.argv[2]), words(sys.argv[3])
        ox, oy, sx, sy, tol = map(float, sys.argv[4:9])
        rigid = re.compile(sys.argv[9]) if len(sys.argv) > 10 else None
        rigid_tol = float(sys.argv[10]) if rigid else tol
        if [w[0] for w in base] != [w[0] for w in other] or not base:
            sys.exit('the words differ: %s / %s' % (base[:5], other[:5]))
        worst = 0
        for b, o in zip(base, other):
            ex, ey = ox + b[1] * (1 + sx / 100), oy + b[2] * (1 + sy / 100)
            off = max(abs(o[1] - ex), abs(o[2] - ey))
            if rigid and rigid.fullmatch(b[0]):
                if off > rigid_tol:
                    print('%s is %.4f mm off' % (b[0], off))
                    sys.exit(1)
            else:
                worst = max(worst, off)
        print('%d words, worst %.4f mm' % (len(base), worst))
        sys.exit(0 if worst <= tol else 1)
    if mode == 'measure':
        # As a user reads the crosshairs off the sheet's rulers: the printed rulers' numbers
        # against the nominal ones give where each axis's millimetre landed, and so where
        # the crosshairs did.
        nom, got = words(sys.argv[2]), words(sys.argv[3])
        fx = fit(ruler(nom, 'top'), ruler(got, 'top'))
        fy = fit(ruler(nom, 'left'), ruler(got, 'left'))
        out = [fx(20), fy(20), fx(190), fy(277)]
        print(','.join('%.2f' % v for v in out))
        return
    if mode == 'cancels':
        err, cor = sheet_map(read_conf(sys.argv[2])), sheet_map(read_conf(sys.argv[3]))
        tol = float(sys.argv[4])
        worst = 0
        for p in ((20, 20), (190, 277), (190, 20), (20, 277), (105, 148.5)):
            x, y = err(*cor(*p))
            worst = max(worst, abs(x - p[0]), abs(y - p[1]))
        print('worst %.4f mm' % worst)
        sys.exit(0 if worst <= tol else 1)
    sys.exit('unknown mode ' + mode)


main()
