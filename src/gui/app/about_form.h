#pragma once
// The About window: editor name, version and series line, laid out by the
// brand and the `Model`. At start-up it is the splash.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

#include "app/brand.h"

class QFrame;
class QLabel;
class QTimer;

// Which pictures the About window shows for a brand.
struct AboutPictures {
    bool web = true;   // WWWLinkLabel
    bool logo = true;  // MorwenAxImage
    bool cust1 = false;
    bool cust2 = false;
};
AboutPictures aboutPictures(sv::Brand brand);

// The brand and series lines for a `Model` (and the brand, for its word).
struct AboutTexts {
    QString brand;            // SondreValeText
    QString series;           // SeriesText
    bool seriesVisible = true;
};
AboutTexts aboutTexts(sv::Brand brand, int model);

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    static constexpr int FormWidth = 320;
    static constexpr int WebLabelHeight = 40;
    static constexpr int PictureWidth = 280;
    static constexpr int PictureHeight = 84;
    static constexpr int EditorTextHeight = 30;
    static constexpr int VersionTextHeight = 22;
    static constexpr int BrandTextHeight = 36;
    static constexpr int SeriesTextHeight = 26;
    static constexpr int BevelMargin = 8; // raised bevel to lowered panel
    static constexpr int PanelMargin = 8; // panel edge to its contents
    // Height with every picture and line shown; each hidden one takes its own height off.
    static constexpr int DesignHeight = 2 * (BevelMargin + PanelMargin) + WebLabelHeight + 3 * PictureHeight +
                                        EditorTextHeight + VersionTextHeight + BrandTextHeight + SeriesTextHeight;
    static constexpr int SplashMilliseconds = 5000;

    TAboutForm(sv::Brand brand, int model, QWidget* parent = nullptr);

    // The maker's web address the link label shows and opens.
    static QUrl makerUrl();

    // Start-up: marks the window as splash, starts Timer1 and shows it modally.
    int runSplash();
    // Help, About...: shows the window modally again.
    int showAbout();

    bool isSplash() const { return splash_; }
    QTimer* timer() const { return timer_; }
    // Where a click on the web address goes; by default the system's browser.
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Timer1Timer();
    void WWWLinkLabelClick();
    void relayout();
    void centerOnScreen();

    bool splash_ = false;
    UrlOpener openUrl_;
    QFrame* bevel_;
    QFrame* panel_;
    QLabel* web_;
    QLabel* logo_;
    QLabel* cust1_;
    QLabel* cust2_;
    QLabel* editorText_;
    QLabel* versionText_;
    QLabel* brandText_;
    QLabel* seriesText_;
    QTimer* timer_;
};
