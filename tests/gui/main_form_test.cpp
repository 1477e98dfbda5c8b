#include <QMdiArea>
#include <QtTest>

#include "app/main_form.h"

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void isAnMdiFrameTitledEditor()
    {
        TMainForm form;
        form.show();
        QCOMPARE(form.windowTitle(), QString("Editor"));
        QVERIFY(form.mdiArea() != nullptr);
        QCOMPARE(form.centralWidget(), form.mdiArea());
    }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
