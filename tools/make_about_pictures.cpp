// Draws the pictures of the About window and writes them as JPEG files:
//   make_about_pictures OUTDIR
// gives OUTDIR/morwen_ax_logo.jpg (the maker), OUTDIR/cust1.jpg ("SondreVale")
// and OUTDIR/cust2.jpg ("Dazarud"). The files in assets/about are its output;
// run it again after changing a design. The JPEG encoder is libjpeg, so the
// result does not depend on which Qt image plugins are installed.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "platform/jpeg_image.h"

namespace {

// Every picture is 280 by 84 pixels; Quality is the JPEG quality handed to the encoder in write.
constexpr int Width = 280;
constexpr int Height = 84;
constexpr int Quality = 85;

// The size is set in pixels, not points, and hinting is off, so glyphs keep their outline shapes
// and the text size does not follow screen resolution.
QFont font(int pixelSize, int weight, bool italic = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage canvas()
{
    // JPEG has no alpha channel, so every picture starts as an opaque white RGB32 image.
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Maker logo: a blue hexagon mark with a white "M", the name and a line below.
QImage makerLogo()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Each vertex ends a 32-pixel line from the centre (44, 42), turned to 30 + 60i degrees; 90
    // and 270 give the top (44, 10) and bottom (44, 74) points.
    const QPointF c(44, 42);
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        QLineF l(c, c + QPointF(32, 0));
        l.setAngle(30 + 60 * i);
        hex << l.p2();
    }
    // The gradient runs from y 10 to y 74, the hexagon's top and bottom vertices.
    QLinearGradient g(0, 10, 0, 74);
    g.setColorAt(0, QColor(0x2A, 0x6F, 0xB8));
    g.setColorAt(1, QColor(0x12, 0x3E, 0x73));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPolygon(hex);

    // The "M" is an open five-point path that is stroked, not filled; square caps and miter joins
    // keep its ends and corners sharp.
    QPainterPath m;
    m.moveTo(28, 56);
    m.lineTo(28, 28);
    m.lineTo(44, 46);
    m.lineTo(60, 28);
    m.lineTo(60, 56);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(m);

    p.setPen(QColor(0x12, 0x3E, 0x73));
    p.setFont(font(26, QFont::Bold));
    p.drawText(QRect(86, 14, 190, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Morwen-Ax"));
    p.fillRect(QRect(88, 52, 180, 2), QColor(0x2A, 0x6F, 0xB8));
    p.setPen(QColor(0x55, 0x5F, 0x6B));
    p.setFont(font(11, QFont::Normal));
    p.drawText(QRect(88, 56, 190, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Industrial Communication"));
    return image;
}

// Private label "SondreVale": a green valley under a pale sky, the name beside it.
QImage sondreVale()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky, hills and river are clipped to a 64 by 64 rounded square; clipping is turned off before
    // the name so the text is not cut.
    QRectF badge(10, 10, 64, 64);
    QPainterPath clip;
    clip.addRoundedRect(badge, 10, 10);
    p.setClipPath(clip);
    QLinearGradient sky(0, 10, 0, 74);
    sky.setColorAt(0, QColor(0xD8, 0xEE, 0xF6));
    sky.setColorAt(1, QColor(0xF4, 0xFA, 0xFC));
    p.fillRect(badge, sky);
    // There are two humps, from x 10 to 42 and from 42 to 74, and the path is closed down along
    // the badge's bottom edge at y 74.
    QPainterPath hills;
    hills.moveTo(10, 50);
    hills.cubicTo(24, 30, 32, 30, 42, 52);
    hills.cubicTo(52, 30, 62, 28, 74, 44);
    hills.lineTo(74, 74);
    hills.lineTo(10, 74);
    hills.closeSubpath();
    p.fillPath(hills, QColor(0x2E, 0x8B, 0x57));
    QPainterPath river;
    // The river runs from the badge's bottom edge up to (42, 52), where the two humps meet.
    river.moveTo(40, 74);
    river.cubicTo(44, 64, 38, 58, 42, 52);
    p.setPen(QPen(QColor(0x9F, 0xD4, 0xEA), 3));
    p.drawPath(river);
    p.setClipping(false);

    p.setPen(QColor(0x1F, 0x5E, 0x3B));
    p.setFont(font(27, QFont::Bold));
    p.drawText(QRect(84, 12, 194, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SondreVale"));
    p.setPen(QColor(0x4A, 0x55, 0x5E));
    p.setFont(font(11, QFont::Normal));
    p.drawText(QRect(86, 52, 192, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Protocol Gateways"));
    return image;
}

// Private label "Dazarud": a dark red band with three stacked chevrons and the name.
QImage dazarud()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient band(0, 0, Width, 0);
    band.setColorAt(0, QColor(0x8E, 0x1B, 0x1B));
    band.setColorAt(1, QColor(0xC2, 0x4A, 0x1A));
    p.fillRect(QRect(0, 0, Width, Height), band);

    p.setPen(QPen(QColor(0xFF, 0xD3, 0x8A), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 3; ++i) {
        // The chevrons start at x 18, 32 and 46 and each reaches 14 pixels right, to 32, 46 and
        // 60. Each tip therefore lines up with the next one's start.
        const qreal x = 18 + 14 * i;
        p.drawPolyline(QPolygonF({QPointF(x, 24), QPointF(x + 14, 42), QPointF(x, 60)}));
    }

    p.setPen(Qt::white);
    p.setFont(font(30, QFont::Bold));
    p.drawText(QRect(88, 10, 188, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dazarud"));
    p.setPen(QColor(0xFF, 0xE6, 0xC2));
    p.setFont(font(11, QFont::Normal));
    p.drawText(QRect(90, 54, 186, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Protocol Gateways"));
    return image;
}

// The function fails if the encoder returns no bytes, the file cannot be opened, or fewer bytes
// are written than encoded. A failure is reported on stderr, while a success prints the size.
bool write(const QString& path, const QImage& image)
{
    const QByteArray jpeg = sv::platform::encodeJpeg(image, Quality);
    QFile f(path);
    if (jpeg.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) {
        std::fprintf(stderr, "make_about_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %lld bytes\n", qPrintable(path), static_cast<long long>(jpeg.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen when the application object is built, so QT_QPA_PLATFORM is
    // set just before that, and a value the user already set is kept.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_about_pictures OUTDIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates any missing parent folders.
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "make_about_pictures: cannot create %s\n", argv[1]);
        return 1;
    }
    // Each write is called before `&& ok` is checked, so all three files are still attempted after
    // a failure, and the exit status is 1 if any of them failed.
    bool ok = write(dir.filePath(QStringLiteral("morwen_ax_logo.jpg")), makerLogo());
    ok = write(dir.filePath(QStringLiteral("cust1.jpg")), sondreVale()) && ok;
    ok = write(dir.filePath(QStringLiteral("cust2.jpg")), dazarud()) && ok;
    return ok ? 0 : 1;
}
