// The numeric edits driven by keys offscreen: which keys a candidate text lets
// through, the clipboard keys, focus entry and exit, formats and clamping.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include <memory>

#include "controls/numeric_edit.h"

namespace {

// "int" and "card" pick those edits, and any other kind string gives a TRealEdit.
std::unique_ptr<TNumericEdit> make(const QString& kind)
{
    if (kind == "int")
        return std::make_unique<TIntegerEdit>();
    if (kind == "card")
        return std::make_unique<TCardinalEdit>();
    return std::make_unique<TRealEdit>();
}

// Sends the focus event straight to the widget, without a real focus change, so the test can
// choose the reason the edit sees.
void focusIn(QWidget& w, Qt::FocusReason r)
{
    QFocusEvent e(QEvent::FocusIn, r);
    QApplication::sendEvent(&w, &e);
}

void focusOut(QWidget& w, Qt::FocusReason r = Qt::TabFocusReason)
{
    QFocusEvent e(QEvent::FocusOut, r);
    QApplication::sendEvent(&w, &e);
}

} // namespace

// messages_ collects the texts the edits would show, through the hook set in initTestCase.
class NumericEditTest : public QObject {
    Q_OBJECT

    QStringList messages_;

private slots:
    void initTestCase()
    {
        // The hook is set once, on the class, so it serves every test below. The lambda captures
        // this test object.
        TNumericEdit::setMessageHook([this](QWidget*, const QString& text) { messages_ << text; });
    }

    void keys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // With a length of 0, start places the caret. Otherwise, it is where the selection begins.
        QTest::addColumn<int>("start");  // selection start or caret
        QTest::addColumn<int>("length"); // selection length, 0: caret only
        // A key of 0 types the typed string one character at a time. Otherwise, one key press with
        // mods is sent.
        QTest::addColumn<int>("key");    // 0: type `typed`
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");

        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("int: - into empty") << "int" << "" << 0 << 0 << 0 << none << "-" << "-";
        QTest::newRow("int: + into empty") << "int" << "" << 0 << 0 << 0 << none << "+" << "+";
        QTest::newRow("int: - before digits") << "int" << "12" << 0 << 0 << 0 << none << "-" << "-12";
        // A sign is only let through at the start of the text.
        QTest::newRow("int: - after digits") << "int" << "12" << 2 << 0 << 0 << none << "-" << "12";
        // Adding a digit would push the value past the 32-bit maximum, so the key is refused.
        QTest::newRow("int: overflow") << "int" << "2147483647" << 10 << 0 << 0 << none << "0" << "2147483647";
        QTest::newRow("int: letter") << "int" << "" << 0 << 0 << 0 << none << "a" << "";
        // The typed key replaces the selection, so the text checked is "1" + "9" + "3".
        QTest::newRow("int: over selection") << "int" << "123" << 1 << 1 << 0 << none << "9" << "193";
        QTest::newRow("card: -") << "card" << "" << 0 << 0 << 0 << none << "-" << "";
        QTest::newRow("card: +") << "card" << "4" << 0 << 0 << 0 << none << "+" << "4";
        QTest::newRow("card: replace all") << "card" << "5" << 0 << 1 << 0 << none << "7" << "7";
        // An 'e' with no digit after it is refused. The same letter between two digits is let
        // through and shown as 'E'.
        QTest::newRow("real: 2e") << "real" << "" << 0 << 0 << 0 << none << "2e" << "2";
        QTest::newRow("real: e between digits") << "real" << "25" << 1 << 0 << 0 << none << "e" << "2E5";
        QTest::newRow("real: letter") << "real" << "1" << 1 << 0 << 0 << none << "x" << "1";
        QTest::newRow("real: decimals") << "real" << "1" << 1 << 0 << 0 << none << ".5" << "1.5";
        QTest::newRow("real: second point") << "real" << "1.5" << 3 << 0 << 0 << none << "." << "1.5";
        // Removing the 5 leaves "-", which the key check accepts.
        QTest::newRow("backspace to -") << "int" << "-5" << 2 << 0 << int(Qt::Key_Backspace) << none << "" << "-";
        // Backspace at 1 would leave "E5", which cannot start a number, so the text stays.
        QTest::newRow("backspace refused") << "real" << "2E5" << 1 << 0 << int(Qt::Key_Backspace) << none << "" << "2E5";
        QTest::newRow("backspace selection") << "int" << "123" << 0 << 2 << int(Qt::Key_Backspace) << none << "" << "3";
        QTest::newRow("delete refused") << "real" << "2E5" << 0 << 0 << int(Qt::Key_Delete) << none << "" << "2E5";
        // Delete after caret 1 removes the E, and "25" is accepted.
        QTest::newRow("delete after caret") << "real" << "2E5" << 1 << 0 << int(Qt::Key_Delete) << none << "" << "25";
        QTest::newRow("delete selection") << "int" << "123" << 1 << 1 << int(Qt::Key_Delete) << none << "" << "13";
        // Cutting the 2 would leave "E5", so the cut is refused like a deletion.
        QTest::newRow("cut refused") << "real" << "2E5" << 0 << 1 << int(Qt::Key_X) << ctrl << "" << "2E5";
        QTest::newRow("cut") << "int" << "123" << 1 << 1 << int(Qt::Key_X) << ctrl << "" << "13";
        // Ctrl+Backspace goes through the same check and is refused on the same text.
        QTest::newRow("ctrl+backspace guarded") << "real" << "2E5" << 1 << 0 << int(Qt::Key_Backspace) << ctrl << "" << "2E5";
    }

    void keys()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        auto edit = make(kind);
        // setText skips the key check, so a row can start from any text, such as "2E5".
        edit->setText(text);
        if (length > 0)
            edit->setSelection(start, length);
        else
            edit->setCursorPosition(start);
        if (key == 0)
            QTest::keyClicks(edit.get(), typed);
        else
            QTest::keyClick(edit.get(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(edit->text(), expected);
    }

    void clipboard()
    {
        QClipboard* cb = QGuiApplication::clipboard();
        TCardinalEdit card;
        card.setText("");
        cb->setText("-5");
        QTest::keyClick(&card, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(card.text(), QString("-5")); // the parser takes a sign the keys do not
        // Value() reads the pasted text as -5 even on a cardinal edit.
        QCOMPARE(card.Value(), -5);

        cb->setText("abc");
        QTest::keyClick(&card, Qt::Key_V, Qt::ControlModifier);
        // Text that does not parse is not pasted, and the old text stays.
        QCOMPARE(card.text(), QString("-5"));

        TRealEdit real;
        real.setText("");
        cb->setText("1e3");
        QTest::keyClick(&real, Qt::Key_V, Qt::ControlModifier);
        // The pasted exponent letter is shown upper-case.
        QCOMPARE(real.text(), QString("1E3"));

        // Copy and cut put the selection on the clipboard.
        TIntegerEdit edit;
        edit.setText("4711");
        edit.setSelection(1, 2);
        QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(cb->text(), QString("71"));
        QCOMPARE(edit.text(), QString("4711"));
        edit.setSelection(0, 1);
        QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(cb->text(), QString("4"));
        QCOMPARE(edit.text(), QString("711"));
        // A refused cut leaves the clipboard alone.
        real.setText("2E5");
        real.setSelection(0, 1);
        QTest::keyClick(&real, Qt::Key_X, Qt::ControlModifier);
        // The refused cut leaves the clipboard holding "4" from the cut before it.
        QCOMPARE(cb->text(), QString("4"));

        messages_.clear();
        cb->clear();
        edit.setText("7");
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        // With an empty clipboard, paste reports through the hook and leaves the text as it was.
        QCOMPARE(messages_, QStringList{"No text on the Clipboard"});
        QCOMPARE(edit.text(), QString("7"));
    }

    void values_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("min");
        QTest::addColumn<double>("value");
        // An empty text reads as 0, while text that does not parse reads as MinValue.
        QTest::newRow("empty gives 0, not min") << "int" << "" << 10 << 0.0;
        QTest::newRow("- gives min") << "int" << "-" << -7 << -7.0;
        QTest::newRow("+ gives min") << "card" << "+" << 3 << 3.0;
        QTest::newRow("hex text gives min") << "int" << "ff" << 2 << 2.0;
        QTest::newRow("blanks around") << "int" << "  42 " << 0 << 42.0;
        QTest::newRow("plus sign") << "int" << "+42" << 0 << 42.0;
        // One past the 32-bit maximum does not parse, so it reads as MinValue.
        QTest::newRow("too big gives min") << "int" << "2147483648" << 1 << 1.0;
        QTest::newRow("real exponent") << "real" << "1E3" << 0 << 1000.0;
        // An exponent with no digits does not parse, so the real edit falls back to its minimum.
        QTest::newRow("real 1E") << "real" << "1E" << 2 << 2.0;
        QTest::newRow("real point") << "real" << "-.5" << 0 << -0.5;
    }

    void values()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, min);
        QFETCH(double, value);
        if (kind == "real") {
            TRealEdit e;
            e.setMinValue(min);
            e.setText(text);
            QCOMPARE(double(e.Value()), value);
        } else {
            auto e = make(kind);
            auto* i = static_cast<TIntegerEdit*>(e.get());
            i->setMinValue(min);
            i->setText(text);
            QCOMPARE(double(i->Value()), value);
        }
    }

    // An expected value of "old" marks a refused format. formats() then skips setValue, and the
    // earlier text must survive.
    void formats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("%d") << "int" << "%d" << -12.0 << "-12";
        QTest::newRow("%04d") << "int" << "%04d" << 42.0 << "0042";
        QTest::newRow("%x") << "int" << "%x" << 255.0 << "ff";
        QTest::newRow("%ld drops the length") << "int" << "%ld" << 7.0 << "7";
        QTest::newRow("text and %%") << "int" << "Id %d%%" << 7.0 << "Id 7%";
        QTest::newRow("%s fails") << "int" << "%s" << 5.0 << "old";
        QTest::newRow("two conversions fail") << "int" << "%d %d" << 5.0 << "old";
        QTest::newRow("%n fails") << "int" << "%n" << 5.0 << "old";
        QTest::newRow("star fails") << "int" << "%*d" << 5.0 << "old";
        QTest::newRow("trailing % fails") << "int" << "%d%" << 5.0 << "old";
        // The %g output is upper-case, and the next row keeps all seven digits where plain printf
        // %g would round to six.
        QTest::newRow("real %g upper case") << "real" << "%g" << 1.5e20 << "1.5E+20";
        QTest::newRow("real %g keeps digits") << "real" << "%g" << 1234567.0 << "1234567";
        QTest::newRow("real %.2f") << "real" << "%.2f" << 3.14159 << "3.14";
        QTest::newRow("real %d fails") << "real" << "%d" << 1.0 << "old";
    }

    void formats()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        if (kind == "real") {
            TRealEdit e;
            e.setText("old");
            e.setFormatString(format); // a failed format keeps the text
            if (expected != "old") {
                e.setValue(value);
            }
            QCOMPARE(e.text(), expected);
        } else {
            TIntegerEdit e;
            e.setText("old");
            e.setFormatString(format);
            if (expected != "old")
                e.setValue(qint32(value));
            QCOMPARE(e.text(), expected);
        }
    }

    void defaultsAndBounds()
    {
        TIntegerEdit i;
        // Integer edits start with "0", format "%d", validation off, and black and red as their
        // colours.
        QCOMPARE(i.text(), QString("0"));
        QCOMPARE(i.FormatString(), QString("%d"));
        QVERIFY(!i.Validate());
        QCOMPARE(i.ColorNormal(), QColor(Qt::black));
        QCOMPARE(i.ColorWarning(), QColor(Qt::red));
        TRealEdit r;
        QCOMPARE(r.text(), QString("0"));
        QCOMPARE(r.FormatString(), QString("%g"));

        TCardinalEdit c;
        c.setText("77");
        // A cardinal edit turns negative bounds into 0, whatever order they are set in.
        c.setMaxValue(-1);
        c.setMinValue(-3);
        QCOMPARE(c.MaxValue(), 0);
        QCOMPARE(c.MinValue(), 0);
        QCOMPARE(c.text(), QString("77")); // bounds leave the text alone
        i.setMinValue(-3);
        QCOMPARE(i.MinValue(), -3);
    }

    void validateClamps()
    {
        TCardinalEdit e;
        e.setRange(10, 60000);
        e.setValidate(true);
        // Switching validation on re-checks the current 0 against the range and raises it to 10.
        QCOMPARE(e.text(), QString("10")); // switching it on re-checks 0
        e.setValue(100);
        QCOMPARE(e.text(), QString("100"));
        QCOMPARE(e.textColor(), QColor(Qt::black));
        e.setValue(5);
        QCOMPARE(e.text(), QString("10"));
        // A clamped value is shown in the warning colour.
        QCOMPARE(e.textColor(), QColor(Qt::red));
        // Entering shows the normal colour again; leaving clamps what was typed.
        focusIn(e, Qt::TabFocusReason);
        // Entering the edit returns to the normal colour even though the value was clamped.
        QCOMPARE(e.textColor(), QColor(Qt::black));
        e.setText("70000");
        focusOut(e);
        // Leaving checks the typed 70000 and clamps it to the maximum, in red.
        QCOMPARE(e.text(), QString("60000"));
        QCOMPARE(e.textColor(), QColor(Qt::red));

        TRealEdit r;
        r.setRange(-1.5, 2.5);
        r.setValidate(true);
        r.setValue(3);
        // Real edits clamp the same way: 3 becomes 2.5.
        QCOMPARE(r.text(), QString("2.5"));
        QCOMPARE(r.textColor(), QColor(Qt::red));
    }

    void focus()
    {
        TIntegerEdit e;
        e.setRange(-20, 20);
        e.setText("15");
        focusIn(e, Qt::TabFocusReason);
        // Entering by Tab selects the whole text, entering by mouse does not, and AutoSelect off
        // stops the selection for Tab too.
        QCOMPARE(e.selectedText(), QString("15"));
        e.deselect();
        focusIn(e, Qt::MouseFocusReason);
        QVERIFY(!e.hasSelectedText());
        e.setAutoSelect(false);
        focusIn(e, Qt::TabFocusReason);
        QVERIFY(!e.hasSelectedText());

        // "-" passes the keys but not the parser: leaving shows MinValue.
        e.clear();
        QTest::keyClicks(&e, "-");
        QCOMPARE(e.text(), QString("-"));
        focusOut(e, Qt::ActiveWindowFocusReason); // a message box on top is not leaving
        QCOMPARE(e.text(), QString("-"));
        focusOut(e);
        // A normal leave reads "-" as unparsable and shows MinValue, -20.
        QCOMPARE(e.text(), QString("-20"));

        // Leaving re-formats with the format string.
        e.setFormatString("%03d");
        e.setText("7");
        focusOut(e);
        // 7 printed with "%03d" gives "007".
        QCOMPARE(e.text(), QString("007"));
    }
};

// QTEST_MAIN builds the application object and runs every private slot in order.
QTEST_MAIN(NumericEditTest)
#include "numeric_edit_test.moc"
