/*
 * Draws the program's pictures in code with QPainter: tool icons, the program icon, the logo, the
 * banner, the QQ contact button and the category badges. The shared pieces are a transparent blank
 * pixmap, a rounded square and a bold font. badge sets text on the square, while markBadge strokes
 * a ring and a tail instead. Tool and style icons are built once per key and kept in
 * function-level hashes, while the other pixmap functions paint anew on each call.
 */
#include "widgets/udmResource.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor Blue(0x39, 0x8D, 0xEE);
const QColor DarkBlue(0x1F, 0x5F, 0xB5);
const QColor Green(0x2E, 0x9E, 0x4F);
const QColor Orange(0xF2, 0x75, 0x1F);
const QColor Red(0xD9, 0x3A, 0x3A);

QFont boldFont(int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QPixmap blank(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The square is inset half a pixel so its antialiased edge stays inside the pixmap. Corners use a
// fifth of the size, e.g. 6.4 px on a 32 px badge.
void roundedSquare(QPainter& painter, int size, const QColor& colour) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
}

// A rounded square badge with a letter or symbol text in white.
QPixmap badge(int size, const QColor& colour, const QString& text, int textPixels,
              const QColor& textColour = Qt::white) {
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    roundedSquare(painter, size, colour);
    painter.setPen(textColour);
    painter.setFont(boldFont(textPixels));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    return pixmap;
}

// The program's mark: a rounded square with a bold "Q" drawn as lines, not set in a font, so that
// the program icon (made before the first window) does not load a font face at start-up.
QPixmap markBadge(int size, const QColor& colour, int letterPixels, const QColor& letterColour = Qt::white) {
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    roundedSquare(painter, size, colour);
    // Worked for ProgramIcon's 48 px size (letterPixels 32): height 23.68, stroke 4.03, rx 7.46,
    // ry 9.83. At 16 px (letterPixels 10) the stroke falls to its 1.5 floor.
    const qreal height = letterPixels * 0.74; // the letter's cap height
    const qreal stroke = qMax<qreal>(1.5, height * 0.17);
    const QPointF centre(size / 2.0, size / 2.0);
    // Radii are cut by half the stroke so the ring's outer edge stays at 0.40 and 0.50 of the cap
    // height from the centre.
    const qreal rx = height * 0.40 - stroke / 2;
    const qreal ry = height * 0.50 - stroke / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(letterColour, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(centre, rx, ry);
    painter.setPen(QPen(letterColour, stroke, Qt::SolidLine, Qt::SquareCap));
    // The tail runs from inside the ring, right of and below the centre, out past its lower right.
    // Its square cap keeps the end unrounded.
    painter.drawLine(centre + QPointF(rx * 0.30, ry * 0.45), centre + QPointF(rx * 0.95, ry * 1.12));
    return pixmap;
}

// The icon of `cache` under `key`, made by `make` the first time it is asked for; the same icon
// afterwards. User-interface thread only.
template <class Make> QIcon cachedIcon(QHash<int, QIcon>& cache, int key, Make make) {
    // The first request for a key calls make and stores the result; later requests return the
    // stored icon.
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    return *cache.insert(key, make());
}

// A person's head and shoulders, the contact picture.
QPixmap person(const QColor& colour) {
    QPixmap pixmap = blank(32, 32);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(10, 3, 12, 12));
    // Qt angles are in sixteenths of a degree. Sweeping 0 to 180 degrees draws the upper half of a
    // 24 px circle whose top is at y 17, which forms the shoulders.
    painter.drawPie(QRectF(4, 17, 24, 24), 0, 180 * 16);
    return pixmap;
}

QPixmap drawnImage(ToolImage image) {
    const int s = 32;
    QPixmap pixmap = blank(s, s);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Cases that return badge or person hand back a pixmap of their own, and the blank one begun
    // here is dropped.
    switch (image) {
    case ToolImage::CopyTaskId: {
        // Two sheets, the front one over the back one.
        painter.setPen(QPen(DarkBlue, 2));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(4, 3, 16, 20));
        // The front sheet is drawn second, so its white fill covers the back sheet where they
        // overlap. The three lines below lie on it.
        painter.drawRect(QRectF(12, 9, 16, 20));
        painter.setPen(QPen(Blue, 2));
        for (int y : {15, 19, 23}) painter.drawLine(QPointF(16, y), QPointF(24, y));
        break;
    }
    case ToolImage::ContactHandler: return person(Orange);
    case ToolImage::ExtendTime: {
        // A clock with a plus: more time.
        painter.setPen(QPen(DarkBlue, 2.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(3, 3, 24, 24));
        // Both hands start at (15, 15), the centre of the 24 px dial placed at (3, 3).
        painter.drawLine(QPointF(15, 15), QPointF(15, 8));
        painter.drawLine(QPointF(15, 15), QPointF(20, 18));
        painter.setPen(QPen(Green, 3));
        painter.drawLine(QPointF(26, 20), QPointF(26, 30));
        painter.drawLine(QPointF(21, 25), QPointF(31, 25));
        break;
    }
    case ToolImage::HomePage: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Blue);
        painter.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 16), QPointF(2, 16)}));
        painter.drawRect(QRectF(7, 15, 18, 14));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(13, 20, 6, 9));
        break;
    }
    case ToolImage::Recharge: return badge(s, Green, QStringLiteral("¥"), 20);
    case ToolImage::QQ: return badge(s, Green, QStringLiteral("QQ"), 13);
    case ToolImage::Refresh: {
        painter.setPen(QPen(QColor(0xC0, 0x20, 0xC0), 4, Qt::SolidLine, Qt::RoundCap));
        // The arc starts at 60 degrees and sweeps 280, leaving an 80-degree gap at the upper right
        // where the arrowhead triangle sits.
        painter.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 280 * 16);
        painter.setBrush(QColor(0xC0, 0x20, 0xC0));
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygonF({QPointF(20, 1), QPointF(29, 8), QPointF(19, 12)}));
        break;
    }
    case ToolImage::GuidePublisher: return badge(s, Green, QStringLiteral("发"), 18);
    case ToolImage::GuideHandler: return badge(s, Blue, QStringLiteral("接"), 18);
    case ToolImage::ExitApp: {
        painter.setPen(QPen(Red, 4, Qt::SolidLine, Qt::RoundCap));
        // A 300-degree arc from 120 degrees ends at 60, leaving the top open for the upright
        // stroke drawn next.
        painter.drawArc(QRectF(5, 6, 22, 22), 120 * 16, 300 * 16);
        painter.drawLine(QPointF(16, 3), QPointF(16, 15));
        break;
    }
    case ToolImage::ShowMainForm: {
        painter.setPen(QPen(DarkBlue, 2));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(3, 5, 26, 22));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Blue);
        painter.drawRect(QRectF(4, 6, 25, 6));
        break;
    }
    // The style's own pictures, below.
    case ToolImage::Delete:
    case ToolImage::Complete:
    case ToolImage::Confirm:
    // makeToolIcon takes these four from the style before it calls here, so they never reach this
    // switch from it. Here they would give the blank pixmap.
    case ToolImage::Back: break;
    }
    return pixmap;
}

QIcon makeToolIcon(ToolImage image) {
    switch (image) {
    case ToolImage::Delete: return StandardIcon(QStyle::SP_TrashIcon);
    case ToolImage::Complete: return StandardIcon(QStyle::SP_DialogApplyButton);
    case ToolImage::Confirm: return StandardIcon(QStyle::SP_DialogOkButton);
    case ToolImage::Back: return StandardIcon(QStyle::SP_ArrowBack);
    default: return QIcon(drawnImage(image));
    }
}
} // namespace

QIcon ToolIcon(ToolImage image) {
    static QHash<int, QIcon> cache;
    // The enum's integer is the key. ToolIcon and StandardIcon keep separate hashes, so equal
    // integers of the two enums never collide.
    return cachedIcon(cache, int(image), [image] { return makeToolIcon(image); });
}

QIcon StandardIcon(QStyle::StandardPixmap which) {
    static QHash<int, QIcon> cache;
    return cachedIcon(cache, int(which), [which] { return QApplication::style()->standardIcon(which); });
}

// Not cached: each call paints four sizes, with the letter two thirds of each by integer division,
// e.g. 10 px for 16.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(markBadge(size, Blue, size * 2 / 3));
    return icon;
}

QPixmap LogoPixmap() {
    QPixmap pixmap = blank(184, 60);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 44 px mark drawn at y 8 sits vertically centred in the 60 px height, with the text to
    // its right from x 54.
    painter.drawPixmap(4, 8, markBadge(44, Blue, 30));
    painter.setPen(DarkBlue);
    painter.setFont(boldFont(24));
    painter.drawText(QRect(54, 6, 130, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane"));
    painter.setPen(Orange);
    painter.setFont(boldFont(13));
    painter.drawText(QRect(56, 36, 128, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("淘宝任务互助平台"));
    return pixmap;
}

QPixmap BannerPixmap(int width) {
    // No transparent fill is needed, because the gradient covers every pixel. It runs diagonally
    // from dark blue at the top left to blue at the bottom right.
    QPixmap pixmap(width, 70);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, 70);
    gradient.setColorAt(0, DarkBlue);
    gradient.setColorAt(1, Blue);
    painter.fillRect(pixmap.rect(), gradient);
    // The mark's colours are inverted here, a white square with a dark blue letter, so it stands
    // out on the blue gradient.
    painter.drawPixmap(14, 11, markBadge(48, Qt::white, 32, DarkBlue));
    painter.setPen(Qt::white);
    painter.setFont(boldFont(26));
    painter.drawText(QRect(74, 8, width - 80, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane"));
    painter.setFont(boldFont(13));
    painter.setPen(QColor(0xFF, 0xF3, 0xC4));
    painter.drawText(QRect(76, 42, width - 80, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("淘宝任务互助平台 · 安全 高效 便捷"));
    return pixmap;
}

QPixmap QQContactPixmap() {
    QPixmap pixmap = blank(77, 22);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x1E, 0x7E, 0x3A));
    painter.setBrush(QColor(0x3C, 0xB3, 0x5C));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 76, 21), 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(boldFont(12));
    painter.drawText(QRect(0, 0, 77, 22), Qt::AlignCenter, QStringLiteral("QQ交谈"));
    return pixmap;
}

QPixmap CategoryPixmap(int which) {
    switch (which) {
    // 0 and 1 have their own badges; any other value, negative ones included, gives the blue one.
    case 0: return badge(32, Orange, QStringLiteral("任"), 18);
    case 1: return badge(32, Green, QStringLiteral("记"), 18);
    default: return badge(32, Blue, QStringLiteral("我"), 18);
    }
}

// The same inverted mark as the banner, at 64 px.
QPixmap AboutPixmap() { return markBadge(64, Qt::white, 44, DarkBlue); }
