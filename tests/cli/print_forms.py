#!/usr/bin/env python3
"""Writes the forms the print tests use, from the text form of a new form (argv[1]) into
the folder argv[2]: two.kpt (A4 portrait, then A5 landscape), same.kpt (two A4 pages),
cn.kpt (Chinese text in a field), frames.kpt (frames at known places on A4 and A5
landscape), broken.kpt (a second page of width 0, which cannot be painted), and custom slips of
210 x 95 mm with a word at a known place: wide.kpt, tall.kpt (95 x 210 mm) and
wideland.kpt (the wide slip landscape)."""
import sys

base = open(sys.argv[1], 'rb').read().decode('ascii')
head = base[:base.index('  object TKPPage')]
out = sys.argv[2]


def obj(kind, **props):
    lines = ['    object ' + kind]
    for k, v in props.items():
        lines.append('      %s = %s' % (k, v))
    lines.append('    end')
    return '\r\n'.join(lines) + '\r\n'


def page(name, paper, landscape=False, body='', size=None):
    p = "  object TKPPage\r\n    PageName = '%s'\r\n    PaperSize = %s\r\n" % (name, paper)
    if landscape:
        p += '    Orientation = kpLandscape\r\n'
    if size:
        p += '    Width = %d\r\n    Height = %d\r\n' % size
    return p + '    PrinterOffsetX = 0\r\n    PrinterOffsetY = 0\r\n' + body + '  end\r\n'


def form(name, pages, encoding='ascii'):
    open(out + '/' + name, 'wb').write((head + ''.join(pages) + 'end\r\n').encode(encoding))


field = obj('TKPField', FieldName="'invoice'", TabOrder='0', Data="'INV-2026-0042'",
            Left='96', Top='192', Width='300')
label = obj('TKPText', Text="'Invoice number'", Left='96', Top='96')
form('two.kpt', [page('One', 'kpA4', body=label + field),
                 page('Two', 'kpA5', True, obj('TKPText', Text="'Second sheet'", Left='48',
                                                Top='48'))])
form('same.kpt', [page('One', 'kpA4', body=label), page('Two', 'kpA4', body=field)])
form('cn.kpt', [page('One', 'kpA4', body=obj(
    'TKPField', FieldName="'city'", TabOrder='0', Data="'上海市浦东新区'", Left='96',
    Top='96', Width='400', FontName="'宋体'", FontHeight='-16'))], 'gbk')
def frames(*spots):
    return ''.join(obj('TKPFrame', Left=str(x), Top=str(y), Width='60', Height='40')
                   for x, y in spots)


form('frames.kpt', [page('One', 'kpA4', body=frames((96, 96), (301, 517), (480, 960))),
                    page('Two', 'kpA5', True, body=frames((96, 96), (301, 517), (480, 500)))])
form('broken.kpt', [page('One', 'kpA4', body=label), page('Two', 'kpCustomPaper', size=(0, 500))])
slip = obj('TKPText', Text="'Slip'", Left='96', Top='48')
form('wide.kpt', [page('One', 'kpCustomPaper', body=slip, size=(794, 359))])
form('tall.kpt', [page('One', 'kpCustomPaper', body=slip, size=(359, 794))])
form('wideland.kpt', [page('One', 'kpCustomPaper', True, body=slip, size=(794, 359))])
