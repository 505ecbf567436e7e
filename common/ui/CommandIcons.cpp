/*
 * Paints toolbar pictures with QPainter into 20-pixel square pixmaps. Icon() chooses the picture.
 * The strokes go through drawn(), directly or by way of letter(), lines(), arrow() and indent(),
 * and drawn() prepares the pixmap, the antialiasing and the pen. Nothing is cached: each call
 * paints anew with the palette of that moment, so an icon made before a palette change keeps its
 * old colour until it is requested again. Pixmaps and the palette need a running QApplication.
 */
#include "CommandIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <functional>

namespace CommandIcons {

namespace {

constexpr int Size = 20;

QColor ink()
{
    return QApplication::palette().color(QPalette::WindowText);
}

// The callback runs before this function returns, so callers may pass lambdas that capture their
// arguments by reference. It receives a painter with the ink pen set and may change pen, brush and
// font freely, since the painter is used for one icon only.
QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(Size, Size);
    // A new QPixmap has undefined contents, so it must be cleared before anything is drawn;
    // transparency lets the button's background show through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink(), 1.5, Qt::SolidLine, Qt::RoundCap));
    draw(p);
    return QIcon(pixmap);
}

// The default QColor is invalid, which means no bar. The text box covers rows -1 to 15 and the bar
// rows 16 to 18, so the two do not overlap.
QIcon letter(const QString &text, const std::function<void(QFont &)> &style, const QColor &bar = {})
{
    return drawn([&](QPainter &p) {
        QFont font(QStringLiteral("Serif"));
        font.setPixelSize(15);
        style(font);
        p.setFont(font);
        p.drawText(QRect(0, -1, Size, Size - 3), Qt::AlignCenter, text);
        if (bar.isValid())
            p.fillRect(QRect(3, Size - 4, Size - 6, 3), bar);
    });
}

// Four text lines, each placed by `x` (left edge) and `width`.
QIcon lines(const std::function<std::pair<int, int>(int line)> &place)
{
    return drawn([&](QPainter &p) {
        for (int i = 0; i < 4; ++i) {
            const auto [x, width] = place(i);
            const int y = 4 + i * 4;
            p.drawLine(x, y, x + width, y);
        }
    });
}

// The forward arrow is the back arrow mirrored about x = 10: the start 15 becomes 5 and the
// control point 16 becomes 4. A change to one branch needs its mirror in the other.
QIcon arrow(bool back)
{
    return drawn([&](QPainter &p) {
        QPainterPath path;
        if (back) {
            path.moveTo(15, 15);
            path.cubicTo(16, 7, 10, 5, 5, 8);
        } else {
            path.moveTo(5, 15);
            path.cubicTo(4, 7, 10, 5, 15, 8);
        }
        p.drawPath(path);
        // dir leads from the tip back towards the shaft. For the back arrow the tip is 5 and both
        // head strokes end at x = 9; for the forward one they run from 15 to 11.
        const int tip = back ? 5 : 15, dir = back ? 1 : -1;
        p.drawLine(tip, 8, tip + dir * 4, 5);
        p.drawLine(tip, 8, tip + dir * 4, 12);
    });
}

QIcon indent(bool increase)
{
    return drawn([&](QPainter &p) {
        // The two middle lines start at 10 instead of 3, which leaves room on the left for the
        // arrow at y = 10.
        for (int i = 0; i < 4; ++i)
            p.drawLine(i == 1 || i == 2 ? 10 : 3, 4 + i * 4, 17, 4 + i * 4);
        const int from = increase ? 3 : 7, to = increase ? 7 : 3;
        p.drawLine(from, 10, to, 10);
        // Both directions have the midpoint (3 + 7) / 2 = 5, so only the tip decides where the
        // head points: 7 is right, 3 is left.
        p.drawLine(to, 10, (from + to) / 2, 8);
        p.drawLine(to, 10, (from + to) / 2, 12);
    });
}

} // namespace

QIcon SignIcon(const QString &sign)
{
    // Takes the application's font, unlike letter() with its Serif, but fixes the pixel size
    // because the square does not grow with the font.
    return drawn([&](QPainter &p) {
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(13);
        p.setFont(font);
        p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, sign);
    });
}

QIcon Icon(Picture picture)
{
    switch (picture) {
    case Picture::Cut:
        return drawn([](QPainter &p) {
            p.drawLine(6, 3, 13, 13);
            p.drawLine(14, 3, 7, 13);
            p.drawEllipse(QPointF(6, 15.5), 2.5, 2.5);
            p.drawEllipse(QPointF(14, 15.5), 2.5, 2.5);
        });
    case Picture::Copy:
        return drawn([](QPainter &p) {
            p.drawRect(3, 3, 9, 11);
            // The front sheet is filled before its outline is drawn; without the fill the corner
            // of the rear sheet would show through it.
            p.fillRect(8, 7, 9, 11, QApplication::palette().color(QPalette::Base));
            p.drawRect(8, 7, 9, 11);
        });
    case Picture::Paste:
        return drawn([](QPainter &p) {
            p.drawRect(4, 4, 12, 14);
            p.drawRect(7, 2, 6, 4);
            p.drawLine(7, 10, 13, 10);
            p.drawLine(7, 14, 13, 14);
        });
    case Picture::Undo:
        return arrow(true);
    case Picture::Redo:
        return arrow(false);
    case Picture::Find:
        return drawn([](QPainter &p) {
            p.drawEllipse(QPointF(8, 8), 5, 5);
            // The pen is widened only after the circle, so the handle is thicker than the ring.
            p.setPen(QPen(ink(), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(12, 12, 17, 17);
        });
    case Picture::Bold:
        return letter(QStringLiteral("B"), [](QFont &f) { f.setBold(true); });
    case Picture::Italic:
        return letter(QStringLiteral("I"), [](QFont &f) { f.setItalic(true); });
    case Picture::Underline:
        return letter(QStringLiteral("U"), [](QFont &f) { f.setUnderline(true); });
    case Picture::TextColor:
        return letter(QStringLiteral("A"), [](QFont &) {}, QColor(Qt::red));
    case Picture::BackgroundColor:
        return drawn([](QPainter &p) {
            p.fillRect(QRect(2, 3, 16, 11), QColor(Qt::yellow));
            QFont font(QStringLiteral("Serif"));
            font.setPixelSize(11);
            p.setFont(font);
            // Black is fixed here because the yellow behind it is fixed too; ink() may be light in
            // a dark palette. The line below the patch stands on the button's background and so
            // returns to ink().
            p.setPen(Qt::black);
            p.drawText(QRect(2, 3, 16, 11), Qt::AlignCenter, QStringLiteral("ab"));
            p.setPen(QPen(ink(), 1.5));
            p.drawLine(3, 17, 17, 17);
        });
    case Picture::AlignLeft:
        // Odd lines are short, and all start at x = 3.
        return lines([](int i) { return std::pair(3, i % 2 ? 9 : 14); });
    case Picture::AlignCenter:
        // Both kinds share the middle x = 10: 6 to 14 and 3 to 17.
        return lines([](int i) { return i % 2 ? std::pair(6, 8) : std::pair(3, 14); });
    case Picture::AlignRight:
        // Both kinds end at x = 17: 8 + 9 and 3 + 14.
        return lines([](int i) { return i % 2 ? std::pair(8, 9) : std::pair(3, 14); });
    case Picture::Justify:
        return lines([](int) { return std::pair(3, 14); });
    case Picture::Bullets:
        return drawn([](QPainter &p) {
            for (int i = 0; i < 3; ++i) {
                const int y = 5 + i * 5;
                // Without a brush the dots would be drawn as hollow rings.
                p.setBrush(ink());
                p.drawEllipse(QPointF(4, y), 1.3, 1.3);
                p.drawLine(8, y, 17, y);
            }
        });
    case Picture::Numbering:
        return drawn([](QPainter &p) {
            QFont font = QApplication::font();
            font.setPixelSize(6);
            p.setFont(font);
            for (int i = 0; i < 3; ++i) {
                const int y = 5 + i * 5;
                // The 7-pixel box starts 3 above the line, so the digit is centred on it: for y =
                // 5 the box covers rows 2 to 8.
                p.drawText(QRect(1, y - 3, 6, 7), Qt::AlignCenter, QString::number(i + 1));
                p.drawLine(8, y, 17, y);
            }
        });
    case Picture::IncreaseIndent:
        return indent(true);
    case Picture::DecreaseIndent:
        return indent(false);
    case Picture::InsertPicture:
        return drawn([](QPainter &p) {
            p.drawRect(2, 4, 16, 12);
            p.drawLine(4, 14, 8, 9);
            p.drawLine(8, 9, 11, 12);
            p.drawLine(11, 12, 13, 10);
            p.drawLine(13, 10, 16, 14);
            p.drawEllipse(QPointF(14, 7), 1.2, 1.2);
        });
    case Picture::InsertTable:
        return drawn([](QPainter &p) {
            p.drawRect(2, 3, 16, 14);
            p.drawLine(2, 8, 18, 8);
            p.drawLine(2, 12, 18, 12);
            p.drawLine(8, 3, 8, 17);
            p.drawLine(13, 3, 13, 17);
        });
    }
    // Reached only by a value outside the enumeration, which gives a null icon. A new enumerator
    // needs its own case above.
    return {};
}

} // namespace CommandIcons
