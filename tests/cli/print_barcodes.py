#!/usr/bin/env python3
"""Barcode print checks.

forms BASE.kpt DIR: writes DIR/bars-W.kpt for every module width W of WIDTHS, one page per
  style of STYLES with that style's barcode, and DIR/STYLES.txt with the texts.
bars PDF WIDTH: checks, from the PDF's content (qpdf --qdf --object-streams=disable output),
  that every black rectangle is a whole number of modules wide within 0.01 mm, the module
  being the bar width in whole 600 dpi dots; prints what it found.
decoded STYLE TEXT ZBAR_OUTPUT: whether zbarimg's output holds the text."""
import re
import sys

WIDTHS = ['0.19', '0.25', '0.33', '0.5']
# Style, text (check digits included where the symbology has one), what zbarimg reads.
STYLES = [
    ('bsCode39', 'PRESSEL-42', 'CODE-39:PRESSEL-42'),
    ('bsCode128A', 'WAYBILL 7', 'CODE-128:WAYBILL 7'),
    ('bsCode128B', 'Inv-2026/12', 'CODE-128:Inv-2026/12'),
    ('bsCode128C', '20261216', 'CODE-128:20261216'),
    ('bsCode25Interleaved', '12345670', 'I2/5:12345670'),
    ('bsCodabar', 'A40156B', 'Codabar:A40156B'),
    ('bsEAN8', '96385074', 'EAN-8:96385074'),
    ('bsEAN13', '4006381333931', 'EAN-13:4006381333931'),
    ('bsUPCA', '036000291452', '036000291452'),  # read as UPC-A or as EAN-13 0036...
    ('bsUPCE', '01234565', '012345000065'),  # zbarimg expands it: EAN-13 0012345000065
    # Two-dimensional: modules square; zbarimg reads QR Code only, the others are checked
    # by their geometry. The Chinese text is in the form's GBK and comes back as UTF-8.
    ('bsQRCode', 'SF1234567890 \u4e0a\u6d77', 'QR-Code:SF1234567890 \u4e0a\u6d77'),
    ('bsDataMatrix', 'WAYBILL-2026-12-16', ''),
    ('bsPDF417', 'INVOICE 20261216 AMOUNT 1440.00', ''),
]
MATRIX = 10  # the pages from here on hold two-dimensional symbols


def forms(base_path, out):
    base = open(base_path, 'rb').read().decode('ascii')
    head = base[:base.index('  object TKPPage')]
    for width in WIDTHS:
        pages = []
        for style, text, _ in STYLES:
            pages.append(
                "  object TKPPage\r\n    PageName = '%s'\r\n    PaperSize = kpA4\r\n"
                "    PrinterOffsetX = 0\r\n    PrinterOffsetY = 0\r\n"
                "    object TKPBarCode\r\n      Left = 77\r\n      Top = 96\r\n"
                "      Style = %s\r\n      Text = '%s'\r\n      CheckCRC = False\r\n"
                "      BarWidthMM = %s\r\n      HeightMM = 15\r\n    end\r\n  end\r\n"
                % (style, style, text, width))
        open('%s/bars-%s.kpt' % (out, width), 'wb').write(
            (head + ''.join(pages) + 'end\r\n').encode('gbk'))
    open(out + '/styles.txt', 'w', encoding='utf-8').write(
        ''.join('%s\t%s\t%s\n' % s for s in STYLES))


def bars(pdf, width):
    module = max(1, round(float(width) * 600 / 25.4)) * 25.4 / 600
    text = open(pdf, 'rb').read().decode('latin-1')
    widths = []
    heights = []  # of two-dimensional modules
    # The pages' content streams, as qpdf --qdf marks them, read operator by operator with
    # the scale of the current transformation and the fill colour.
    parts = re.split(r'%% Contents for page \d+', text)[1:]
    pages = len(parts)
    for page, part in enumerate(parts, 1):
        stream = part[part.find('stream\n') + 7:part.find('endstream')]
        sx, sy, black, stack, operands = 1.0, 1.0, False, [], []
        for token in re.findall(r'/?[A-Za-z*]+|[-+]?(?:\d+\.?\d*|\.\d+)', stream):
            if token[0].isdigit() or token[0] in '-+.':
                operands.append(float(token))
                continue
            if token == 'q':
                stack.append((sx, sy, black))
            elif token == 'Q' and stack:
                sx, sy, black = stack.pop()
            elif token == 'cm' and len(operands) >= 6:
                a, b, c, d = operands[-6:-2]
                sx, sy = sx * a, sy * d
            elif token in ('rg', 'scn', 'sc') and len(operands) >= 3:
                black = all(v == 0 for v in operands[-3:])
            elif token == 're' and len(operands) >= 4 and black:
                widths.append(abs(operands[-2] * sx) * 25.4 / 72)
                if page > MATRIX:
                    heights.append(abs(operands[-1] * sy) * 25.4 / 72)
            if not token.startswith('/'):
                operands = []
    bad = [w for w in widths + heights
           if abs(w / module - round(w / module)) * module > 0.01 or round(w / module) < 1]
    narrowest = min(widths) if widths else 0
    print('%s: %d pages, %d bars, %d of them 2D, module %.4f mm, narrowest %.4f mm, '
          '%d not whole' % (pdf, pages, len(widths), len(heights), module, narrowest, len(bad)))
    return pages == len(STYLES) and len(widths) > 20 * pages and not bad and \
        abs(narrowest - module) <= 0.01


def decoded(expected, output):
    return expected != '' and expected in output


if __name__ == '__main__':
    sys.stdout.reconfigure(encoding='utf-8')
    if sys.argv[1] == 'forms':
        forms(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'bars':
        sys.exit(0 if bars(sys.argv[2], sys.argv[3]) else 1)
    elif sys.argv[1] == 'decoded':
        sys.exit(0 if decoded(sys.argv[2], sys.argv[3]) else 1)
