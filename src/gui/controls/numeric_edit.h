#pragma once
// Single-line edits that take only numbers, key by key: TIntegerEdit (signed),
// TCardinalEdit (no sign) and TRealEdit. The dialogs read Value and the bounds
// and do their own range checks; Validate is off in every window of the editor.

#include <QColor>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <string>

// What the three edits share: the key rule (candidate text, syntax check),
// clipboard keys, focus behaviour, colours and the format string.
class TNumericEdit : public QLineEdit {
    Q_OBJECT
public:
    // Shows an information message ("No text on the Clipboard"). The default
    // is a message box; tests replace it.
    using MessageHook = std::function<void(QWidget* owner, const QString& text)>;
    static void setMessageHook(MessageHook hook);

    bool Validate() const { return validate_; }
    void setValidate(bool on);
    QString FormatString() const { return format_; }
    void setFormatString(const QString& f);
    QColor ColorNormal() const { return normal_; }
    QColor ColorWarning() const { return warning_; }
    void setColorNormal(const QColor& c) { normal_ = c; }
    void setColorWarning(const QColor& c) { warning_ = c; }
    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool on) { autoSelect_ = on; }
    // Qt::AlignLeft or Qt::AlignRight.
    void setAlignmentLeftRight(Qt::Alignment a) { setAlignment((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter); }
    QColor textColor() const;

    // Empty, "-", "+" or a text the parser accepts.
    bool syntaxOk(const QString& candidate) const;

protected:
    TNumericEdit(const QString& format, QWidget* parent);

    // The parser of the family member: true when `text` is a number.
    virtual bool parses(const QString& text) const = 0;
    // The characters the member takes from the keyboard.
    virtual bool acceptedChar(QChar c) const = 0;
    // Re-format the current value (and clamp it when Validate is on).
    virtual void rewriteValue() = 0;
    // Typed or pasted text as the control shows it (TRealEdit: upper case).
    virtual QString shownInput(const QString& s) const { return s; }

    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void setTextColor(const QColor& c);
    // Puts a formatted value into the text; a failed format leaves it as it is.
    void showFormatted(const std::optional<std::string>& text);
    // The check of a written value: clamped to the bounds with the warning
    // colour when Validate is on, else as it stands in the normal colour.
    template <typename T>
    T checked(T v, T lo, T hi)
    {
        setTextColor(normal_);
        if (!validate_)
            return v;
        if (v < lo || v > hi) {
            setTextColor(warning_);
            return v < lo ? lo : hi;
        }
        return v;
    }

    bool validate_ = false;
    bool autoSelect_ = true;
    QString format_;
    QColor normal_ = Qt::black;
    QColor warning_ = Qt::red;

private:
    // The texts the next key would leave behind.
    QString candidateInsert(const QString& s) const;
    QString candidateBackspace() const;
    QString candidateDelete() const;
    QString candidateCut() const;
    void pasteChecked();
    void cutChecked();
    void deleteChecked();
};

class TIntegerEdit : public TNumericEdit {
    Q_OBJECT
public:
    explicit TIntegerEdit(QWidget* parent = nullptr);

    // Empty text gives 0; a text that does not parse gives MinValue.
    qint32 Value() const;
    void setValue(qint32 v);
    qint32 MinValue() const { return min_; }
    qint32 MaxValue() const { return max_; }
    virtual void setMinValue(qint32 v) { min_ = v; }
    virtual void setMaxValue(qint32 v) { max_ = v; }
    void setRange(qint32 lo, qint32 hi)
    {
        setMinValue(lo);
        setMaxValue(hi);
    }

protected:
    bool parses(const QString& text) const override;
    bool acceptedChar(QChar c) const override;
    void rewriteValue() override { setValue(Value()); }

    qint32 min_ = 0, max_ = 0;
};

class TCardinalEdit : public TIntegerEdit {
    Q_OBJECT
public:
    explicit TCardinalEdit(QWidget* parent = nullptr);
    // A negative bound is stored as 0.
    void setMinValue(qint32 v) override { TIntegerEdit::setMinValue(v < 0 ? 0 : v); }
    void setMaxValue(qint32 v) override { TIntegerEdit::setMaxValue(v < 0 ? 0 : v); }

protected:
    bool acceptedChar(QChar c) const override;
};

class TRealEdit : public TNumericEdit {
    Q_OBJECT
public:
    explicit TRealEdit(QWidget* parent = nullptr);
    // Empty text gives 0; a text that does not parse gives MinValue.
    long double Value() const;
    void setValue(long double v);
    long double MinValue() const { return min_; }
    long double MaxValue() const { return max_; }
    void setMinValue(long double v) { min_ = v; }
    void setMaxValue(long double v) { max_ = v; }
    void setRange(long double lo, long double hi)
    {
        setMinValue(lo);
        setMaxValue(hi);
    }

protected:
    bool parses(const QString& text) const override;
    bool acceptedChar(QChar c) const override;
    void rewriteValue() override { setValue(Value()); }
    QString shownInput(const QString& s) const override { return s.toUpper(); }

private:
    long double min_ = 0, max_ = 0;
};

// The printf-style format of a value, or nothing when `format` is not a
// format for that type (one conversion at most; no '*', '$' or '%n').
std::optional<std::string> formatInteger(const QString& format, qint32 v);
std::optional<std::string> formatReal(const QString& format, long double v);
// The parsers behind the edits: the whole text (blanks around it allowed).
std::optional<qint32> parseInteger(const QString& text);
std::optional<long double> parseReal(const QString& text);
