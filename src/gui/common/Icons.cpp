// The pictures of the windows' buttons: the desktop's icon theme where it has one, else a
// small drawing of the command, so that no button of the toolbars is a bare word; the
// common ones (open, save, close, the page buttons) are the style's own.
#include "common/Icons.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace pressel {

namespace {

using Draw = std::function<void(QPainter &)>;

// Colours shared by the drawings: ink for outlines and letters, blue for accents, near-white for
// paper.
const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 200);
const QColor kPaper(250, 250, 250);

// A paper outline, filled as well as stroked, so a sheet drawn later covers whatever lies beneath
// it.
void Sheet(QPainter &p, const QRectF &r) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
}

// Bars of the given lengths, one under the other, flush to one side.
void Bars(QPainter &p, bool right) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    const double lengths[3] = {14, 9, 17};
    for (int i = 0; i < 3; ++i) {
        // Right-flush bars all end at x 20, so the 9 long one spans 11 to 20; left-flush bars all
        // start at 4, so the 17 long one reaches 21. The rows are 6 apart, at y 4, 10 and 16, each
        // 4 high.
        const double x = right ? 20 - lengths[i] : 4;
        p.drawRect(QRectF(x, 4 + i * 6, lengths[i], 4));
    }
}

// Each name maps to a theme icon name (empty for none) and a drawing on a 24 by 24 grid; the map
// is built once, on the first call, and only ActionIcon runs the drawings.
const std::map<std::string_view, std::pair<const char *, Draw>> &Pictures() {
    static const std::map<std::string_view, std::pair<const char *, Draw>> pictures = {
        {"input",
         {"document-edit",
          [](QPainter &p) {
              Sheet(p, QRectF(3, 2, 14, 19));
              p.setPen(QPen(kInk, 1));
              // Three ruled lines, at y 7, 11 and 15, under the blue pen stroke drawn next.
              for (int y = 7; y <= 15; y += 4)
                  p.drawLine(QPointF(6, y), QPointF(14, y));
              p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
              p.drawLine(QPointF(21, 9), QPointF(12, 20));
          }}},
        {"batch",
         {"",
          [](QPainter &p) {
              // Counts down so the back sheet at (9, 8) is drawn first and the front sheet at (3,
              // 2) covers it.
              for (int i = 2; i >= 0; --i)
                  Sheet(p, QRectF(3 + i * 3, 2 + i * 3, 13, 16));
          }}},
        {"print",
         {"document-print",
          [](QPainter &p) {
              Sheet(p, QRectF(7, 2, 10, 8));
              p.setPen(QPen(kInk, 1.2));
              p.setBrush(QColor(150, 150, 160));
              p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
              // Drawn after the grey body so the output sheet lies in front of it.
              Sheet(p, QRectF(7, 15, 10, 7));
          }}},
        {"preview",
         {"document-print-preview",
          [](QPainter &p) {
              Sheet(p, QRectF(2, 2, 14, 19));
              p.setPen(QPen(kBlue, 2));
              // A white fill with alpha 160 lets the page show faintly through the lens.
              p.setBrush(QColor(255, 255, 255, 160));
              p.drawEllipse(QPointF(13, 12), 5, 5);
              p.drawLine(QPointF(17, 16), QPointF(22, 21));
          }}},
        {"properties",
         {"document-properties",
          [](QPainter &p) {
              Sheet(p, QRectF(2, 2, 20, 19));
              p.setPen(QPen(kInk, 1));
              // Two strokes per row, a short one at x 5 to 10 and a long one at x 12 to 19, on
              // rows y 7, 12 and 17.
              for (int y = 7; y <= 17; y += 5) {
                  p.drawLine(QPointF(5, y), QPointF(10, y));
                  p.drawLine(QPointF(12, y), QPointF(19, y));
              }
          }}},
        {"text",
         {"",
          [](QPainter &p) {
              // A copy of the painter's font, so the bold 20-pixel letter changes only this
              // drawing.
              QFont f = p.font();
              f.setBold(true);
              f.setPixelSize(20);
              p.setFont(f);
              p.setPen(kInk);
              p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
          }}},
        {"barcode",
         {"",
          [](QPainter &p) {
              p.setPen(Qt::NoPen);
              p.setBrush(kInk);
              // Even entries are bar widths and odd ones gaps, and each step adds one more unit,
              // so the bars start at x 3, 8, 14, 19 and 23.
              const int widths[] = {2, 1, 1, 3, 1, 2, 1, 1, 3, 1};
              double x = 3;
              for (int i = 0; i < 10; ++i) {
                  if (i % 2 == 0)
                      p.drawRect(QRectF(x, 4, widths[i], 16));
                  x += widths[i] + 1;
              }
          }}},
        {"line",
         {"",
          [](QPainter &p) {
              p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
              p.drawLine(QPointF(4, 20), QPointF(20, 4));
          }}},
        {"frame",
         {"",
          [](QPainter &p) {
              p.setPen(QPen(kInk, 2));
              // No brush, so only the outline of the frame is painted.
              p.setBrush(Qt::NoBrush);
              p.drawRect(QRectF(3, 5, 18, 14));
          }}},
        {"logo",
         {"",
          [](QPainter &p) {
              Sheet(p, QRectF(2, 4, 20, 16));
              p.setPen(Qt::NoPen);
              p.setBrush(QColor(230, 170, 30));
              p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
              p.setBrush(QColor(60, 140, 70));
              // Runs from the bottom left up to a peak at (9, 10), dips to (13, 15), rises to (16,
              // 12) and comes down to (21, 19); closing the path joins it back along the bottom.
              QPainterPath hills;
              hills.moveTo(3, 19);
              hills.lineTo(9, 10);
              hills.lineTo(13, 15);
              hills.lineTo(16, 12);
              hills.lineTo(21, 19);
              hills.closeSubpath();
              p.drawPath(hills);
          }}},
        {"button",
         {"",
          [](QPainter &p) {
              p.setPen(QPen(kInk, 1.2));
              p.setBrush(QColor(215, 215, 220));
              p.drawRoundedRect(QRectF(2, 6, 20, 12), 3, 3);
              // A white line along the top edge, above the dark label stroke.
              p.setPen(QPen(Qt::white, 1.2));
              p.drawLine(QPointF(5, 8), QPointF(19, 8));
              p.setPen(QPen(kInk, 1.5));
              p.drawLine(QPointF(8, 12), QPointF(16, 12));
          }}},
        {"field",
         {"",
          [](QPainter &p) {
              p.setPen(QPen(kInk, 1.2));
              p.setBrush(Qt::white);
              p.drawRect(QRectF(2, 6, 20, 12));
              p.setPen(QPen(kBlue, 1.5));
              p.drawLine(QPointF(5, 12), QPointF(13, 12));
              p.setPen(QPen(kInk, 1.2));
              // An upright caret at x 16, just right of the blue text stroke.
              p.drawLine(QPointF(16, 8.5), QPointF(16, 15.5));
          }}},
        {"page",
         {"document-new",
          [](QPainter &p) {
              Sheet(p, QRectF(4, 2, 15, 20));
              p.setPen(QPen(kBlue, 2.5));
              // A blue plus centred at (11.5, 12.5) on the sheet.
              p.drawLine(QPointF(11.5, 8), QPointF(11.5, 17));
              p.drawLine(QPointF(7, 12.5), QPointF(16, 12.5));
          }}},
        {"align-left",
         {"",
          [](QPainter &p) {
              Bars(p, false);
              p.setPen(QPen(kInk, 1.5));
              // The edge line at x 3, on the side the bars are flush to; align-right puts it at x
              // 21.
              p.drawLine(QPointF(3, 2), QPointF(3, 22));
          }}},
        {"align-right",
         {"",
          [](QPainter &p) {
              Bars(p, true);
              p.setPen(QPen(kInk, 1.5));
              p.drawLine(QPointF(21, 2), QPointF(21, 22));
          }}},
        {"align-top",
         {"",
          [](QPainter &p) {
              // With the rotation and then the translate, a point (x, y) of Bars lands at (24 − y,
              // x), so the left-flush bars starting at x 4 hang down from y 4 and stack right to
              // left.
              p.rotate(90);
              p.translate(0, -24);
              Bars(p, false);
              p.resetTransform();
              p.setPen(QPen(kInk, 1.5));
              p.drawLine(QPointF(2, 3), QPointF(22, 3));
          }}},
        {"align-bottom",
         {"",
          [](QPainter &p) {
              p.rotate(90);
              p.translate(0, -24);
              // Right-flush bars end at x 20, which after the turn is y 20, just above the bottom
              // line at y 21.
              Bars(p, true);
              p.resetTransform();
              p.setPen(QPen(kInk, 1.5));
              p.drawLine(QPointF(2, 21), QPointF(22, 21));
          }}},
        {"space-horizontal",
         {"",
          [](QPainter &p) {
              p.setPen(Qt::NoPen);
              p.setBrush(kBlue);
              // Three equal bars at x 2, 10 and 18, 8 apart.
              for (int i = 0; i < 3; ++i)
                  p.drawRect(QRectF(2 + i * 8, 6, 4, 12));
          }}},
        {"space-vertical",
         {"",
          [](QPainter &p) {
              p.setPen(Qt::NoPen);
              p.setBrush(kBlue);
              for (int i = 0; i < 3; ++i)
                  p.drawRect(QRectF(6, 2 + i * 8, 12, 4));
          }}},
        {"send-back",
         {"",
          [](QPainter &p) {
              p.setPen(QPen(kInk, 1.2));
              p.setBrush(kPaper);
              p.drawRect(QRectF(9, 9, 12, 12));
              p.setBrush(kBlue);
              // The blue square is drawn last and so lies in front; bring-front draws the same two
              // squares in the other order.
              p.drawRect(QRectF(3, 3, 12, 12));
          }}},
        {"help",
         {"help-contents",
          [](QPainter &p) {
              p.setPen(Qt::NoPen);
              p.setBrush(kBlue);
              p.drawEllipse(QRectF(2, 2, 20, 20));
              QFont f = p.font();
              f.setBold(true);
              f.setPixelSize(15);
              p.setFont(f);
              p.setPen(Qt::white);
              p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
          }}},
        {"bring-front",
         {"",
          [](QPainter &p) {
              p.setPen(QPen(kInk, 1.2));
              p.setBrush(kBlue);
              p.drawRect(QRectF(3, 3, 12, 12));
              p.setBrush(kPaper);
              p.drawRect(QRectF(9, 9, 12, 12));
          }}},
    };
    return pictures;
}

// The pictures the style gives.
const std::map<std::string_view, QStyle::StandardPixmap> &StylePictures() {
    // Names found here take the style's own icon and never reach the drawings below.
    static const std::map<std::string_view, QStyle::StandardPixmap> pictures = {
        {"new", QStyle::SP_FileIcon},
        {"file", QStyle::SP_FileIcon},
        {"open", QStyle::SP_DialogOpenButton},
        {"save", QStyle::SP_DialogSaveButton},
        {"apply", QStyle::SP_DialogApplyButton},
        {"clear", QStyle::SP_DialogResetButton},
        {"delete", QStyle::SP_TrashIcon},
        {"close", QStyle::SP_DialogCloseButton},
        {"up", QStyle::SP_ArrowUp},
        {"undo", QStyle::SP_ArrowBack},
        {"redo", QStyle::SP_ArrowForward},
        {"zoom", QStyle::SP_FileDialogContentsView},
        {"refresh", QStyle::SP_BrowserReload},
        {"first", QStyle::SP_MediaSkipBackward},
        {"prior", QStyle::SP_MediaSeekBackward},
        {"next", QStyle::SP_MediaSeekForward},
        {"last", QStyle::SP_MediaSkipForward},
    };
    return pictures;
}

} // namespace

QIcon ActionIcon(const QWidget *owner, std::string_view name) {
    // The owner's style, so a widget with a style of its own gets its icons; without an owner the
    // application's style is used.
    if (auto s = StylePictures().find(name); s != StylePictures().end())
        return (owner ? owner->style() : QApplication::style())->standardIcon(s->second);
    auto it = Pictures().find(name);
    if (it == Pictures().end())
        return QIcon();
    QIcon drawn;
    // The 24-unit grid is scaled by size / 24, so at 48 every coordinate doubles and the icon
    // holds a picture made for each size.
    for (int size : {24, 48}) {
        QPixmap pixmap(size, size);
        // Transparent, so whatever the drawing leaves unpainted shows the button behind it.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        it->second.second(p);
        // Ends the painting before the pixmap is added to the icon.
        p.end();
        drawn.addPixmap(pixmap);
    }
    const char *themeName = it->second.first;
    // The theme's icon when the desktop has one, with the drawing as fallback; an empty theme name
    // goes straight to the drawing.
    return *themeName ? QIcon::fromTheme(QString::fromLatin1(themeName), drawn) : drawn;
}

} // namespace pressel
