/*
 * Builds the application icon: the icon theme's entry under AppIconName when the theme has one,
 * otherwise one pixmap mark drawn at each of six sizes from 16 to 256 pixels.
 */
#include "app/app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawnMark(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin is a sixteenth of the side: at 32 px the body spans 2 to 30 with corner radius 6,
    // and the text is 14 px tall.
    const qreal m = size / 16.0;
    QPainterPath body;
    body.addRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), 3 * m, 3 * m);
    p.fillPath(body, QColor(0x1F, 0x4E, 0x79));
    p.setPen(QColor(0xF2, 0xB1, 0x34));
    QFont f("Sans");
    f.setBold(true);
    f.setPixelSize(qMax(6, size * 7 / 16));
    p.setFont(f);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, "SV");
    return pm;
}

} // namespace

QIcon applicationIcon()
{
    const QIcon themed = QIcon::fromTheme(AppIconName);
    if (!themed.isNull())
        return themed;
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(drawnMark(size));
    return icon;
}
