/*
 * Provides line edits for numbers that refuse any edit leaving text that cannot parse. Typing,
 * paste, cut, delete, backspace, other editing keys and the context menu each produce a candidate
 * text, and the edit keeps it only when syntaxOk accepts it. Free functions format one value
 * through a printf-style format cut down to a single conversion, and parse integers or reals
 * strictly. TIntegerEdit, TCardinalEdit and TRealEdit supply the parse rule and the characters
 * that may be typed. Value reads the text back, and setValue formats a value into it. Messages go
 * through a replaceable hook that by default shows a QMessageBox.
 */
#include "controls/numeric_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>

#include <charconv>

#include "common/format.h"

namespace {

// The function-local static exists from first use, and setMessageHook overwrites this same object.
TNumericEdit::MessageHook& messageHook()
{
    static TNumericEdit::MessageHook hook = [](QWidget* owner, const QString& text) {
        QMessageBox::information(owner, "Information", text, QMessageBox::Ok);
    };
    return hook;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `format` with its one conversion made safe for the argument we pass:
// integers go as int/unsigned (length modifiers dropped), reals as long double.
std::optional<std::string> safeFormat(const QString& format, bool real, char* conversion)
{
    // Examples: the real "%5.2lf" becomes "%5.2Lf"; the integer "%ld" becomes "%d"; the real "%g"
    // becomes "%.15Lg"; "%s" or "%*d" yields nullopt.
    const std::string f = format.toStdString();
    std::string out;
    int conversions = 0;
    *conversion = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        // "%%" is copied as a literal and counts as no conversion.
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out += "%%";
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < f.size() && std::string_view("-+ #0").find(f[j]) != std::string_view::npos)
            ++j;
        while (j < f.size() && isDigit(f[j]))
            ++j;
        bool precision = false;
        if (j < f.size() && f[j] == '.') {
            precision = true;
            ++j;
            while (j < f.size() && isDigit(f[j]))
                ++j;
        }
        // The spec is cut before the length modifiers, so "l" or "hh" never reaches the output.
        std::string spec = f.substr(i, j - i);
        while (j < f.size() && std::string_view("hlLqjzt").find(f[j]) != std::string_view::npos)
            ++j;
        // A format ending in '%' or in flags and width has no conversion letter and is refused.
        if (j >= f.size())
            return std::nullopt;
        const char conv = f[j];
        const std::string_view allowed = real ? "fFeEgGaA" : "diouxX";
        if (allowed.find(conv) == std::string_view::npos)
            return std::nullopt;
        // A bare %g would keep 6 digits only and lose what was typed when the
        // text is rewritten on leaving the control.
        if (real && !precision && (conv == 'g' || conv == 'G'))
            spec += ".15";
        out += spec;
        if (real)
            out += 'L';
        out += conv;
        *conversion = conv;
        ++conversions;
        i = j;
    }
    // Two conversions, as in "%d/%d", are refused because only one argument is passed.
    if (conversions > 1)
        return std::nullopt;
    return out;
}

} // namespace

// A nullopt result makes showFormatted leave the text unchanged.
std::optional<std::string> formatInteger(const QString& format, qint32 v)
{
    char conv = 0;
    const auto f = safeFormat(format, false, &conv);
    if (!f)
        return std::nullopt;
    // Unsigned conversions get an unsigned argument, so -1 under %x prints its unsigned bit
    // pattern instead of being undefined.
    if (conv == 'o' || conv == 'u' || conv == 'x' || conv == 'X')
        return sv::format(f->c_str(), static_cast<unsigned>(v));
    return sv::format(f->c_str(), static_cast<int>(v));
}

std::optional<std::string> formatReal(const QString& format, long double v)
{
    char conv = 0;
    const auto f = safeFormat(format, true, &conv);
    if (!f)
        return std::nullopt;
    return sv::format(f->c_str(), v);
}

std::optional<qint32> parseInteger(const QString& text)
{
    // " +42 " gives 42. An empty text, trailing characters or a value outside qint32 gives
    // nullopt.
    const std::string s = text.trimmed().toStdString();
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars rejects a leading '+', so it is skipped. A lone "+" or "+-5" is left as is and
    // fails.
    if (b != e && *b == '+' && e - b > 1 && b[1] != '-')
        ++b;
    qint32 v = 0;
    const auto [ptr, ec] = std::from_chars(b, e, v, 10);
    if (ec != std::errc() || ptr != e || b == e)
        return std::nullopt;
    return v;
}

std::optional<long double> parseReal(const QString& text)
{
    // The grammar check comes first because from_chars also accepts "inf" and "nan". Examples:
    // ".5" and "5." pass, "." and "1e" fail, "1e+3" passes.
    const std::string s = text.trimmed().toStdString();
    // [sign] digits [. digits] [E [sign] digits], a digit somewhere in the mantissa.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i >= s.size() || !isDigit(s[i]))
            return std::nullopt;
        while (i < s.size() && isDigit(s[i]))
            ++i;
    }
    if (i != s.size())
        return std::nullopt;
    // s[0] exists because the digit check above failed on an empty text. The '+' is skipped for
    // from_chars as in parseInteger.
    const char* b = s.data() + (s[0] == '+' ? 1 : 0);
    long double v = 0;
    const auto [ptr, ec] = std::from_chars(b, s.data() + s.size(), v, std::chars_format::general);
    // A value outside long double's range gives nullopt.
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// --- TNumericEdit ----------------------------------------------------------

void TNumericEdit::setMessageHook(MessageHook hook) { messageHook() = std::move(hook); }

TNumericEdit::TNumericEdit(const QString& format, QWidget* parent) : QLineEdit(parent), format_(format)
{
    // A drop would bypass the key rule.
    setAcceptDrops(false);
}

void TNumericEdit::setValidate(bool on)
{
    validate_ = on;
    // Rewrites the shown text at once under the new setting.
    rewriteValue();
}

void TNumericEdit::setFormatString(const QString& f)
{
    format_ = f;
    rewriteValue();
}

QColor TNumericEdit::textColor() const { return palette().color(QPalette::Active, QPalette::Text); }

void TNumericEdit::setTextColor(const QColor& c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::Text, c);
    // Setting the Inactive group too keeps the colour when the window loses focus.
    pal.setColor(QPalette::Inactive, QPalette::Text, c);
    setPalette(pal);
}

void TNumericEdit::showFormatted(const std::optional<std::string>& text)
{
    // nullopt, from a refused format, leaves the text as it was.
    if (text)
        setText(shownInput(QString::fromStdString(*text)));
}

bool TNumericEdit::syntaxOk(const QString& candidate) const
{
    // An empty text or a lone sign counts as typing in progress, so the user can clear the edit or
    // begin a signed number.
    if (candidate.isEmpty() || candidate == "-" || candidate == "+")
        return true;
    return parses(candidate);
}

// Replaces a selection if there is one: "123" with "2" selected and "9" typed gives "193".
QString TNumericEdit::candidateInsert(const QString& s) const
{
    const QString t = text();
    if (hasSelectedText()) {
        const int start = selectionStart();
        return t.left(start) + s + t.mid(start + int(selectedText().size()));
    }
    const int pos = cursorPosition();
    return t.left(pos) + s + t.mid(pos);
}

QString TNumericEdit::candidateBackspace() const
{
    QString t = text();
    if (hasSelectedText())
        return t.remove(selectionStart(), selectedText().size());
    const int pos = cursorPosition();
    // Backspace at position 0 leaves the text unchanged.
    if (pos > 0)
        t.remove(pos - 1, 1);
    return t;
}

QString TNumericEdit::candidateDelete() const
{
    QString t = text();
    if (hasSelectedText())
        return t.remove(selectionStart(), selectedText().size());
    // Delete at the end removes nothing.
    t.remove(cursorPosition(), 1);
    return t;
}

QString TNumericEdit::candidateCut() const
{
    QString t = text();
    // Only called when a selection exists.
    return t.remove(selectionStart(), selectedText().size());
}

void TNumericEdit::pasteChecked()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr || !mime->hasText()) {
        messageHook()(this, "No text on the Clipboard");
        return;
    }
    // The clipboard text is checked as one insertion; a paste that fails the check is dropped
    // without a message.
    const QString s = shownInput(QGuiApplication::clipboard()->text());
    if (syntaxOk(candidateInsert(s)))
        insert(s);
}

void TNumericEdit::cutChecked()
{
    if (hasSelectedText() && syntaxOk(candidateCut()))
        cut();
}

void TNumericEdit::deleteChecked()
{
    if (!syntaxOk(candidateDelete()))
        return;
    if (hasSelectedText())
        del();
    else if (cursorPosition() < text().size())
        del();
}

void TNumericEdit::keyPressEvent(QKeyEvent* e)
{
    // The clipboard shortcuts are matched first, so they never reach the printable-text branch
    // below.
    if (e->matches(QKeySequence::Copy)) {
        copy();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            pasteChecked();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        if (!isReadOnly())
            cutChecked();
        e->accept();
        return;
    }
    // Shift and keypad modifiers are masked, so the keypad Delete counts as a plain Delete.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        if (!isReadOnly())
            deleteChecked();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
        if (syntaxOk(candidateBackspace()))
            QLineEdit::keyPressEvent(e);
        else
            e->accept();
        return;
    }
    const QString typed = e->text();
    // Ctrl or Meta chords are not typing even when they carry text.
    bool printable = !typed.isEmpty() && !(mods & (Qt::ControlModifier | Qt::MetaModifier));
    for (QChar c : typed)
        printable = printable && c.isPrint();
    if (printable) {
        e->accept();
        // Read-only edits swallow typing without change.
        if (isReadOnly())
            return;
        // One refused character rejects all the text of the key event.
        for (QChar c : typed)
            if (!acceptedChar(c))
                return;
        const QString shown = shownInput(typed);
        if (syntaxOk(candidateInsert(shown)))
            insert(shown);
        return;
    }
    // Anything else as by a plain edit; an editing key of the edit's own
    // (Ctrl+Backspace, undo, ...) may not leave a text that fails the check.
    const QString before = text();
    const int cursor = cursorPosition();
    QLineEdit::keyPressEvent(e);
    // Restores both text and cursor when the plain edit's change fails the check.
    if (text() != before && !syntaxOk(text())) {
        setText(before);
        setCursorPosition(cursor);
    }
}

void TNumericEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu's Paste/Cut/Delete go around the key rule: undo what fails it.
    QPointer<QMenu> menu = createStandardContextMenu();
    const QString before = text();
    menu->exec(e->globalPos());
    delete menu;
    if (text() != before && !syntaxOk(text()))
        setText(before);
    e->accept();
}

void TNumericEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Coming back from a menu or another window is not entering the control.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Tab and other keyboard entry select all (or nothing) as autoSelect_ says; a mouse click
    // keeps the cursor where it landed.
    if (e->reason() != Qt::MouseFocusReason) {
        if (autoSelect_)
            selectAll();
        else
            deselect();
    }
    // Entering restores the normal text colour.
    setTextColor(normal_);
}

void TNumericEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A menu or message box on top does not leave the control.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Leaving the control rewrites its value.
    rewriteValue();
}

// --- TIntegerEdit / TCardinalEdit -----------------------------------------

TIntegerEdit::TIntegerEdit(QWidget* parent) : TNumericEdit("%d", parent) { setValue(0); }

qint32 TIntegerEdit::Value() const
{
    if (text().isEmpty())
        return 0;
    // An empty text reads as 0; a text that does not parse, such as a lone "-", reads as min_.
    return parseInteger(text()).value_or(min_);
}

// The value passes through checked with min_ and max_ before it is formatted with format_.
void TIntegerEdit::setValue(qint32 v) { showFormatted(formatInteger(format_, checked(v, min_, max_))); }

bool TIntegerEdit::parses(const QString& text) const { return parseInteger(text).has_value(); }

// Digits and signs only; whether a sign fits where it lands is left to syntaxOk.
bool TIntegerEdit::acceptedChar(QChar c) const { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

TCardinalEdit::TCardinalEdit(QWidget* parent) : TIntegerEdit(parent) {}

// No sign can be typed, so typed input stays non-negative.
bool TCardinalEdit::acceptedChar(QChar c) const { return c >= '0' && c <= '9'; }

// --- TRealEdit --------------------------------------------------------------

TRealEdit::TRealEdit(QWidget* parent) : TNumericEdit("%g", parent) { setValue(0); }

long double TRealEdit::Value() const
{
    if (text().isEmpty())
        return 0;
    // As for integers: empty is 0, and a text such as "-" or "+" reads as min_.
    return parseReal(text()).value_or(min_);
}

void TRealEdit::setValue(long double v) { showFormatted(formatReal(format_, checked(v, min_, max_))); }

bool TRealEdit::parses(const QString& text) const { return parseReal(text).has_value(); }

bool TRealEdit::acceptedChar(QChar c) const
{
    // Both exponent letters may be typed, but syntaxOk still refuses any candidate that does not
    // parse.
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}
