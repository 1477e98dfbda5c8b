/*
 * Builds the frameless about and splash window: a white panel inside a raised bevel holding the
 * web address, up to three pictures, and the editor, version, brand and series texts.
 * aboutPictures and aboutTexts pick which items show and what they say, from the brand and model.
 * relayout then stacks the visible items and sizes the window to fit them. runSplash starts a
 * timer that closes the window, while showAbout does not; done stops the timer and ends splash
 * mode however the window closes. A left click anywhere closes it, except on the web address
 * outside splash mode, which opens the address.
 */
#include "app/about_form.h"

#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "app/editor_host.h"
#include "model/project_file.h"
#include "platform/jpeg_image.h"

// The pictures live in svgui, a static library: its resources must be
// registered by hand before the first picture is read.
static void registerPictures()
{
    // The static local is initialised once, so registration runs only on the first call, however
    // many windows are built. Q_INIT_RESOURCE cannot be used inside a namespace, which is why this
    // is a free function at file scope.
    static const bool done = [] {
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    (void)done;
}

AboutPictures aboutPictures(sv::Brand brand)
{
    switch (brand) {
    case sv::Brand::Neutral: return {false, false, true, false};
    case sv::Brand::Dazarud: return {false, false, false, true};
    // The maker's own editor: only the maker's logo, never the private-label pictures.
    case sv::Brand::SondreVale: break;
    }
    // Reached by the maker's brand and by any brand value the switch does not name.
    return {true, true, false, false};
}

AboutTexts aboutTexts(sv::Brand brand, int model)
{
    const QString word = brandName(brand);
    // Models outside 0..5 get model 0's texts.
    switch (model) {
    case 0: return {word, "RF Series", true};
    case 1: return {word, "and " + word + " RF", true};
    case 2: return {word, "Standard and RF Series", false};
    case 3: return {word + " D/E", "Standard and RF Series", false};
    case 4: return {word + " D/P", "Standard and RF Series", false};
    case 5: return {word + " E/P", "Standard and RF Series", false};
    default: return {word, "RF Series", true};
    }
}

namespace {

// A missing resource or bytes the decoder rejects leave the label without a pixmap.
QLabel* makePicture(const char* name, const char* resource, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFile file(QString::fromLatin1(resource));
    QImage image;
    if (file.open(QIODevice::ReadOnly))
        image = sv::platform::decodeJpeg(file.readAll());
    // A damaged picture leaves an empty space of the same size, not a broken window.
    if (!image.isNull())
        label->setPixmap(QPixmap::fromImage(image));
    return label;
}

QLabel* makeText(const char* name, const QString& text, int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

} // namespace

QUrl TAboutForm::makerUrl() { return QUrl(QStringLiteral("https://www.morwen-ax.example")); }

TAboutForm::TAboutForm(sv::Brand brand, int model, QWidget* parent)
    : QDialog(parent), openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    registerPictures();
    setObjectName("AboutForm");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    bevel_ = new QFrame(this);
    bevel_->setObjectName("Bevel1");
    bevel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel_->setLineWidth(2);
    panel_ = new QFrame(bevel_);
    panel_->setObjectName("Panel1");
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->setLineWidth(1);
    panel_->setAutoFillBackground(true);
    QPalette pal = panel_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel_->setPalette(pal);

    web_ = makeText("WWWLinkLabel", makerUrl().toString(), 13, false, panel_);
    QPalette linkPal = web_->palette();
    linkPal.setColor(QPalette::WindowText, QColor(0x00, 0x33, 0xCC));
    web_->setPalette(linkPal);
    QFont lf = web_->font();
    lf.setUnderline(true);
    web_->setFont(lf);
    logo_ = makePicture("MorwenAxImage", ":/about/morwen_ax_logo.jpg", panel_);
    cust1_ = makePicture("Cust1Image", ":/about/cust1.jpg", panel_);
    cust2_ = makePicture("Cust2Image", ":/about/cust2.jpg", panel_);
    editorText_ = makeText("EditorText", "Configuration Editor", 17, true, panel_);
    editorText_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom); // room below the picture
    const std::string_view version = sv::productVersion();
    versionText_ = makeText("VersionText",
                            "v" + QString::fromLatin1(version.data(), static_cast<qsizetype>(version.size())), 12,
                            false, panel_);
    // Placeholder texts; aboutTexts replaces the brand and series text below.
    brandText_ = makeText("SondreValeText", "SondreVale", 24, true, panel_);
    QPalette brandPal = brandText_->palette();
    brandPal.setColor(QPalette::WindowText, QColor(0x12, 0x3E, 0x73));
    brandText_->setPalette(brandPal);
    seriesText_ = makeText("SeriesText", "Standard and RF Series", 14, false, panel_);

    // The fixed sizes matter because relayout stacks items by their width() and height().
    web_->setFixedSize(PictureWidth, WebLabelHeight);
    for (QLabel* picture : {logo_, cust1_, cust2_})
        picture->setFixedSize(PictureWidth, PictureHeight);
    editorText_->setFixedSize(PictureWidth, EditorTextHeight);
    versionText_->setFixedSize(PictureWidth, VersionTextHeight);
    brandText_->setFixedSize(PictureWidth, BrandTextHeight);
    seriesText_->setFixedSize(PictureWidth, SeriesTextHeight);

    const AboutPictures pictures = aboutPictures(brand);
    // Visibility must be set before relayout, which skips hidden items.
    web_->setHidden(!pictures.web);
    logo_->setHidden(!pictures.logo);
    cust1_->setHidden(!pictures.cust1);
    cust2_->setHidden(!pictures.cust2);

    const AboutTexts texts = aboutTexts(brand, model);
    brandText_->setText(texts.brand);
    seriesText_->setText(texts.series);
    seriesText_->setHidden(!texts.seriesVisible);

    // Every click on the window closes it; the web address has its own rule.
    for (QWidget* w : {static_cast<QWidget*>(bevel_), static_cast<QWidget*>(panel_), static_cast<QWidget*>(web_),
                       static_cast<QWidget*>(logo_), static_cast<QWidget*>(cust1_), static_cast<QWidget*>(cust2_),
                       static_cast<QWidget*>(editorText_), static_cast<QWidget*>(versionText_),
                       static_cast<QWidget*>(brandText_), static_cast<QWidget*>(seriesText_)})
        w->installEventFilter(this);

    // Created here but started only by runSplash.
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(SplashMilliseconds);
    connect(timer_, &QTimer::timeout, this, &TAboutForm::Timer1Timer);

    relayout();
}

// Stacks the shown items; a hidden one gives its height back to the window.
void TAboutForm::relayout()
{
    const int inner = FormWidth - 2 * (BevelMargin + PanelMargin);
    int y = PanelMargin;
    for (QLabel* w : {web_, logo_, cust1_, cust2_, editorText_, versionText_, brandText_, seriesText_}) {
        if (w->isHidden())
            continue;
        // Each item is centred within the panel's inner width, directly below the previous visible
        // item.
        w->move(PanelMargin + (inner - w->width()) / 2, y);
        y += w->height();
    }
    const int panelHeight = y + PanelMargin;
    panel_->setGeometry(BevelMargin, BevelMargin, FormWidth - 2 * BevelMargin, panelHeight);
    const int height = panelHeight + 2 * BevelMargin;
    bevel_->setGeometry(0, 0, FormWidth, height);
    setFixedSize(FormWidth, height);
}

void TAboutForm::centerOnScreen()
{
    // The widget may have no screen before it is shown, so the primary screen is used instead.
    // With neither, the window keeps its position.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr)
        return;
    const QRect area = s->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

int TAboutForm::runSplash()
{
    // Set before exec, so a click on the address closes the splash instead of opening the link.
    splash_ = true;
    timer_->start();
    centerOnScreen();
    return exec();
}

int TAboutForm::showAbout()
{
    centerOnScreen();
    return exec();
}

void TAboutForm::done(int result)
{
    // However the window closes, the splash is over: the timer must not close a
    // later Help, About... window.
    timer_->stop();
    splash_ = false;
    // The pointing-hand cursor appears only after the first close, so the address looks clickable
    // in a later About window but not during the splash.
    web_->setCursor(Qt::PointingHandCursor);
    QDialog::done(result);
}

void TAboutForm::Timer1Timer() { done(Accepted); }

void TAboutForm::WWWLinkLabelClick()
{
    // During the splash the address closes the window like any other click.
    if (splash_) {
        done(Accepted);
        return;
    }
    if (openUrl_)
        openUrl_(makerUrl());
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // Only a left release inside the widget's own rectangle counts, so a press dragged off an
        // item does nothing. Returning true keeps the event from reaching the label.
        if (me->button() == Qt::LeftButton && w != nullptr && w->rect().contains(me->position().toPoint())) {
            if (w == web_)
                WWWLinkLabelClick();
            else
                done(Accepted);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::mouseReleaseEvent(QMouseEvent* event)
{
    // Covers clicks on the dialog's own area that no filtered child takes.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        done(Accepted);
    else
        QDialog::mouseReleaseEvent(event);
}
