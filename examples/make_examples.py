#!/usr/bin/env python3
"""Builds the example jobs under examples/ with pressel-cli.

  python3 examples/make_examples.py build/src/cli/pressel-cli

waybill/: an express waybill printed on pre-printed slips. The page background is a
scan-like image of the slip (shown on screen, not printed); the data file has fixed-width
GBK records cut by byte positions.
invoice/: delivery slips, three records on an A4 page, cut at the separator "||", each
slip with a Code 128 barcode of its order number.
showcase/: every object kind on one page (frames of the three types, thick borders,
justified, wrapped and rotated text, fields of every format, a barcode, a line).
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

CLI = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))


def run(*args):
    subprocess.run([CLI, *args], check=True)


def s(v):
    return "'" + v.replace("'", "''") + "'"


def base_form():
    with tempfile.TemporaryDirectory() as d:
        run("new", os.path.join(d, "base.kpt"))
        t = open(os.path.join(d, "base.kpt"), "rb").read().decode("ascii")
    return t[: t.index("  object TKPPage")]


def page(props, objects):
    lines = ["  object TKPPage"] + ["    " + p for p in props] + objects + ["  end"]
    return "\r\n".join(lines) + "\r\n"


def obj(cls, props):
    return "\r\n".join(["    object " + cls] + ["      " + p for p in props] + ["    end"])


def text(name, x, y, value, w=None, h=-16, font="宋体", color=None, bold=False, size=None):
    p = []
    if name:
        p.append("ShowName = " + s(name))
    p += ["Text = " + s(value), f"Left = {x}", f"Top = {y}"]
    if w:
        p += [f"Width = {w}", f"Height = {size or abs(h) + 6}", "Autosize = False"]
    p += ["FontName = " + s(font), f"FontHeight = {h}", "FontCharset = GB2312_CHARSET"]
    if color is not None:
        p.append(f"FontColor = {color}")
    if bold:
        p.append("FontStyle = [fsBold]")
    return obj("TKPText", p)


def frame(x, y, w, h, color=None, width=1, prints=True):
    p = [f"Left = {x}", f"Top = {y}", f"Width = {w}", f"Height = {h}"]
    if color is not None:
        p.append(f"PenColor = {color}")
    if width != 1:
        p.append(f"PenWidth = {width}")
    if not prints:
        p.append("Prints = False")
    return obj("TKPFrame", p)


def line(x1, y1, x2, y2, color=None):
    p = [f"X1 = {x1}", f"Y1 = {y1}", f"X2 = {x2}", f"Y2 = {y2}"]
    if color is not None:
        p.append(f"PenColor = {color}")
    return obj("TKPLine", p)


def save_form(path, head, pages, name):
    t = head.replace("FormName = 'Untitled Form'", "FormName = " + s(name)) + "".join(pages) + "end\r\n"
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "form.kpt")
        open(src, "wb").write(t.encode("gbk"))
        run("convert", src, path)  # written back in the canonical text form


# ---- PNG to an RLE8 bitmap ---------------------------------------------------------------

def read_png(path):
    data = open(path, "rb").read()
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8, depth
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def rle8_bmp(width, height, rows):
    # A few paper and ink shades: quantise every pixel to the nearest of them.
    palette = [(255, 255, 255), (250, 240, 236), (226, 60, 50), (240, 160, 150), (120, 40, 40), (0, 0, 0)]

    def index(c):
        return min(range(len(palette)), key=lambda i: sum((c[k] - palette[i][k]) ** 2 for k in range(3)))

    cache, body = {}, bytearray()
    for y in range(height - 1, -1, -1):
        idx = [cache.setdefault(c, index(c)) for c in rows[y]]
        x = 0
        while x < width:
            run_len = 1
            while x + run_len < width and run_len < 255 and idx[x + run_len] == idx[x]:
                run_len += 1
            body += bytes([run_len, idx[x]])
            x += run_len
        body += b"\x00\x00"
    body += b"\x00\x01"
    pal = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    off = 14 + 40 + len(pal)
    head = b"BM" + struct.pack("<IHHI", off + len(body), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(body), 3780, 3780, len(palette), len(palette))
    return head + info + pal + body


def picture_value(bmp):
    data = bytes([7]) + b"TBitmap" + struct.pack("<I", len(bmp)) + bmp
    return "{" + data.hex().upper() + "}"


# ---- the waybill ---------------------------------------------------------------------------

RED, PINK = "clRed", "8421631"
W, H = 869, 480  # 230 x 127 mm at 96 pixels per inch


def waybill_slip():
    o = [frame(20, 20, 829, 440, RED, 2)]
    o.append(text(None, 30, 28, "顺达快递  详情单", font="黑体", h=-22, color=RED, bold=True))
    o.append(line(434, 60, 434, 260, RED))
    for y in (60, 90, 145, 180, 260, 330):
        o.append(line(20, y, 849, y, RED))
    for x, label in ((30, "寄件人"), (200, "电话"), (464, "收件人"), (630, "电话")):
        o.append(text(None, x, 66, label, h=-13, color=RED))
    o.append(text(None, 30, 96, "寄件地址", h=-13, color=RED))
    o.append(text(None, 464, 96, "收件地址", h=-13, color=RED))
    for x, label in ((30, "物品"), (200, "件数"), (300, "重量(kg)")):
        o.append(text(None, x, 186, label, h=-13, color=RED))
    o.append(text(None, 30, 270, "寄件日期", h=-13, color=RED))
    o.append(text(None, 464, 270, "运单号", h=-13, color=RED))
    o.append(text(None, 30, 340, "收件人签名:", h=-13, color=RED))
    return o


def make_waybill():
    head = base_form()
    with tempfile.TemporaryDirectory() as d:
        slip = os.path.join(d, "slip.kpt")
        save_form(slip, head, [page(["PageName = 'slip'", "PaperSize = kpCustomPaper", f"Width = {W}",
                                     f"Height = {H}", "PrinterOffsetX = 0", "PrinterOffsetY = 0"],
                                    waybill_slip())], "slip")
        png = os.path.join(d, "slip.png")
        run("render", slip, png)
        bmp = rle8_bmp(*read_png(png))
    fields = [
        text("寄件人", 80, 64, "张三", w=110),
        text("寄件电话", 240, 64, "13800138000", w=180, font="Arial", h=-15),
        text("寄件地址", 30, 114, "北京市海淀区中关村大街1号", w=395),
        text("收件人", 520, 64, "李四", w=100),
        text("收件电话", 670, 64, "13900139000", w=170, font="Arial", h=-15),
        text("收件地址", 464, 114, "上海市浦东新区世纪大道100号", w=380),
        text("物品", 30, 210, "文件", w=160),
        text("件数", 200, 210, "1", w=90, font="Arial"),
        text("重量", 300, 210, "0.5", w=120, font="Arial"),
        text("日期", 100, 268, "2026-12-16", w=160, font="Arial", h=-15),
        obj("TKPBarCode", ["ShowName = '运单号'", "Left = 530", "Top = 272", "Style = bsCode128B",
                           "Text = 'SD0000000001'", "HeightMM = 10"]),
        # A remark the clerk types in the preview before printing; batch runs leave it empty.
        text(None, 464, 340, "备注:", h=-13, color=RED),
        obj("TKPField", ["FieldName = '备注'", "TabOrder = 0", "Active = True", "Autosize = False",
                         "Left = 510", "Top = 334", "Width = 330", "Height = 26",
                         "FontName = '宋体'", "FontHeight = -16", "FontCharset = GB2312_CHARSET"]),
    ]
    props = ["PageName = '运单'", "PaperSize = kpCustomPaper", f"Width = {W}", f"Height = {H}",
             "PrinterOffsetX = 0", "PrinterOffsetY = 0", "Background.Data = " + picture_value(bmp)]
    save_form(os.path.join(HERE, "waybill", "waybill.kpt"), head, [page(props, fields)], "快递运单")

    # Fixed-width records: byte offsets count a GBK character as 2.
    layout = [("寄件人", 10), ("寄件电话", 11), ("寄件地址", 40), ("收件人", 10), ("收件电话", 11),
              ("收件地址", 40), ("物品", 10), ("件数", 3), ("重量", 6), ("日期", 10), ("运单号", 12)]
    people = ["张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十", "郑一", "冯二"]
    cities = ["北京市朝阳区建国路88号", "上海市徐汇区漕溪北路1号", "广州市天河区体育西路5号",
              "深圳市南山区科技园南路9号", "杭州市西湖区文三路199号", "成都市武侯区人民南路3号"]
    goods = ["文件", "衣服", "书籍", "茶叶", "电子配件", "样品"]
    records = []
    for i in range(24):
        vals = [people[i % 10], f"138{i:08d}", cities[i % 6], people[(i + 3) % 10], f"139{i:08d}",
                cities[(i + 2) % 6], goods[i % 6], str(1 + i % 3), f"{0.5 + i * 0.25:.2f}",
                f"2026-12-{1 + i % 28:02d}", f"SD{i + 1:010d}"]
        rec = b""
        for (name, size), v in zip(layout, vals):
            b = v.encode("gbk")
            assert len(b) <= size, (name, v)
            rec += b + b" " * (size - len(b))
        records.append(rec)
    open(os.path.join(HERE, "waybill", "waybill.txt"), "wb").write(b"\r\n".join(records) + b"\r\n")
    sft = ["RecordsPerPage = 1", "SplitType = stLength", "MinLineLength = 150"]
    start = 0
    for name, size in layout:
        sft += ["", f"SplitStart = {start}", f"SplitLength = {size}"]
        start += size
    sft.append("")
    sft += [f"ObjectIndex = {name}={k}" for k, (name, size) in enumerate(layout)]
    open(os.path.join(HERE, "waybill", "waybill.sft"), "wb").write(("\r\n".join(sft) + "\r\n").encode("gbk"))


# ---- the invoice (three delivery slips on an A4 page) -------------------------------------

def make_invoice():
    head = base_form()
    objects = []
    fields = ["单号", "客户", "品名", "数量", "单价", "金额"]
    for k in range(3):
        y0 = 30 + k * 360
        objects += [frame(40, y0, 713, 330, "clBlack", 2),
                    text(None, 60, y0 + 12, "送 货 单", font="黑体", h=-24, bold=True),
                    text(None, 60, y0 + 60, "客户:", h=-15),
                    text(None, 60, y0 + 150, "品名", h=-15),
                    text(None, 360, y0 + 150, "数量", h=-15),
                    text(None, 460, y0 + 150, "单价", h=-15),
                    text(None, 590, y0 + 150, "金额", h=-15),
                    line(50, y0 + 176, 743, y0 + 176),
                    line(50, y0 + 216, 743, y0 + 216),
                    text(f"客户{k + 1}", 120, y0 + 60, "某某有限公司", w=420),
                    text(f"品名{k + 1}", 60, y0 + 186, "办公用纸", w=290),
                    text(f"数量{k + 1}", 360, y0 + 186, "10", w=90, font="Arial"),
                    text(f"单价{k + 1}", 460, y0 + 186, "25.00", w=120, font="Arial"),
                    text(f"金额{k + 1}", 590, y0 + 186, "250.00", w=140, font="Arial", bold=True),
                    text(f"单号{k + 1}", 520, y0 + 22, "NO.00000000", w=210, font="Arial", h=-15),
                    obj("TKPBarCode", [f"ShowName = '条码{k + 1}'", "Left = 520", f"Top = {y0 + 230}",
                                       "Style = bsCode128B", "Text = 'NO00000000'", "HeightMM = 12"])]
    props = ["PageName = '送货单'", "PaperSize = kpA4", "PrinterOffsetX = 0", "PrinterOffsetY = 0"]
    save_form(os.path.join(HERE, "invoice", "invoice.kpt"), head, [page(props, objects)], "送货单")

    customers = ["华北纸业有限公司", "东方文具商行", "南方办公设备公司", "西部印务中心", "长江物流有限公司"]
    goods = [("办公用纸", 25.0), ("墨盒", 180.0), ("文件夹", 4.5), ("签字笔", 2.0), ("订书机", 35.0)]
    lines = []
    for i in range(30):
        name, price = goods[i % 5]
        qty = 1 + (i * 7) % 20
        lines.append("||".join([f"NO{20261216 + i:08d}", customers[i % 5], name, str(qty),
                                f"{price:.2f}", f"{qty * price:.2f}"]))
    open(os.path.join(HERE, "invoice", "invoice.txt"), "wb").write(("\r\n".join(lines) + "\r\n").encode("gbk"))
    # Each record gives six items; the records of a page are joined by the next-record marker,
    # itself one item, so record k starts at item 7k.
    sft = ["RecordsPerPage = 3", "SplitType = stSeparator", "SplitSeparator = ||", "MinItemNumber = 20", ""]
    for k in range(3):
        for j, f in enumerate(fields):
            sft.append(f"ObjectIndex = {f}{k + 1}={7 * k + j}")
        sft.append(f"ObjectIndex = 条码{k + 1}={7 * k}")
    open(os.path.join(HERE, "invoice", "invoice.sft"), "wb").write(("\r\n".join(sft) + "\r\n").encode("gbk"))


# ---- a sheet of every object kind, for checking how pages paint --------------------------

def make_showcase():
    o=[]
    o.append(frame(20,20,300,120,'clBlack',4))
    o.append(obj('TKPFrame',['FrameType = kpRound','Corner = 30','Left = 340','Top = 20','Width = 200','Height = 120','PenWidth = 3','BrushColor = 15794175','BrushStyle = bsSolid']))
    o.append(obj('TKPFrame',['FrameType = kpEllipse','Left = 560','Top = 20','Width = 200','Height = 120','PenColor = clBlue','PenWidth = 2','BrushStyle = bsDiagCross','BrushColor = clSilver']))
    o.append(obj('TKPText',["Text = '两端对齐的文字 justified text that wraps over several lines in its box'",'Left = 30','Top = 160','Width = 300','Height = 90','Autosize = False','Wordwrap = True','Alignment = kpJustified',"FontName = '宋体'",'FontHeight = -16','PenStyle = psSolid']))
    o.append(obj('TKPText',["Text = 'Rotated 旋转'",'Left = 380','Top = 250','Angle = 45',"FontName = 'Arial'",'FontHeight = -20']))
    o.append(obj('TKPText',["Text = 'Arial bold right'",'Left = 560','Top = 160','Width = 200','Height = 24','Autosize = False','Alignment = kpRight',"FontName = 'Arial'",'FontStyle = [fsBold]','FontHeight = -16','PenStyle = psSolid']))
    y=300
    for k,(fmt,data,extra) in enumerate([('kpText','文本','') ,('kpInteger','42',''),('kpFloat','3.14',"DisplayFormat = '#.00'"),('kpPercent','12.50%',''),('kpDate','2026-12-16',''),('kpCheckbox','True',''),('kpCombobox','甲',''),('kpMemo','line one'+"'#13#10'"+'line two','')]):
        p=[f"FieldName = 'f{k}'",f'TabOrder = {k}',f'Format = {fmt}',f"Data = '{data}'",f'Left = {30+(k%4)*190}',f'Top = {y+(k//4)*70}','Active = True','PenStyle = psSolid']
        if extra: p.append(extra)
        if fmt=='kpMemo': p+=['Autosize = False','Width = 150','Height = 40']
        o.append(obj('TKPField',p))
    o.append(obj('TKPBarCode',["ShowName = 'bc'","Left = 30","Top = 460","Style = bsEAN13","Text = '690123456789'"]))
    o.append(line(300,470,760,560,'clRed'))
    save_form(os.path.join(HERE, "showcase", "showcase.kpt"), base_form(),
              [page(["PageName = '样张'", "PaperSize = kpA5", "Orientation = kpLandscape",
                     "PrinterOffsetX = 0", "PrinterOffsetY = 0"], o)], "showcase")


make_waybill()
make_invoice()
make_showcase()
