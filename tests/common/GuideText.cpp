/*
 * Checks the texts quoted in docs/guide.md against what the windows show. Step cuts one section
 * out of the guide, Quoted takes the quoted phrases from its prose, and Matches holds a table row
 * against both that list and a live control or menu. Walk remembers the rows that matched, so
 * Unmatched is meaningful only after the Matches calls for that step. The guide is read again on
 * each use, and if it cannot be opened there are simply no quotations.
 */
#include "tests/common/GuideText.h"

#include "platform/ui/Controls.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace guide {

namespace {

QString guideText()
{
    QFile f(QStringLiteral(VELDMARK_SOURCE_DIR "/docs/guide.md"));
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

// What a user reads: no mnemonic marks, no shortcut after a tab.
QString shownText(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    // A doubled ampersand stands for one that is shown, so it is parked as \x01 while the single
    // marks are removed: "&Save && close" becomes "Save & close".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

} // namespace

QString Step(int step)
{
    const QString text = guideText();
    // The escaped dot ends the number, so step 1 does not match "## 12. ". Step 0 stands for the
    // unnumbered troubleshooting section.
    const QRegularExpression heading(step == 0 ? QStringLiteral("^## Troubleshooting$")
                                               : QStringLiteral("^## %1\\. .*$").arg(step),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = heading.match(text);
    if (!found.hasMatch())
        return {};
    // Deeper headings ("### ") do not end the section, as a space must follow the second mark.
    // With no later section the length is -1, which makes mid() take the rest.
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), found.capturedEnd());
    return text.mid(found.capturedStart(), end < 0 ? -1 : end - found.capturedStart());
}

QStringList Quoted(int step)
{
    // Commands (indented blocks, `spans`) are not what a window shows; a quotation may
    // run over a line break of the paragraph.
    QStringList prose;
    for (const QString &line : Step(step).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("    ")))
            prose << line;
    }
    QString text = prose.join(QLatin1Char(' ')).simplified();
    // Done after the lines are joined, so a span broken over two lines goes too, and quotation
    // marks inside commands cannot pair with those of the prose.
    text.remove(QRegularExpression(QStringLiteral("`[^`]*`")));
    QStringList out;
    // The same mark opens and closes, so a stray one in the prose shifts the pairs after it.
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    for (auto it = quoted.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

::testing::AssertionResult InWindowOrder(int step, const QList<QStringList> &windows)
{
    const QStringList quoted = Quoted(step);
    qsizetype from = 0;
    for (qsizetype w = 0; w < windows.size(); ++w) {
        qsizetype last = from;
        for (const QString &text : windows[w]) {
            const qsizetype at = quoted.indexOf(text, from);
            if (at < 0)
                return ::testing::AssertionFailure()
                    << "step " << step << " does not name \"" << text.toStdString() << "\" of window " << w + 1
                    << " after the texts of the window before it; it names: \""
                    << quoted.join(QStringLiteral("\", \"")).toStdString() << '"';
            // Texts of one window may come in any order; only the windows are ordered. With A, B,
            // C quoted and windows {B, A} and {C}, B sets last to 2, A leaves it there, and C is
            // looked for from 2.
            last = qMax(last, at + 1);
        }
        from = last;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Matches(const Text &row, const QString &shown)
{
    const QString text = QString::fromUtf8(row.text);
    if (!Quoted(row.step).contains(text))
        return ::testing::AssertionFailure()
            << "step " << row.step << " of docs/guide.md does not name \"" << row.text << "\"";
    if (shownText(shown) != text)
        return ::testing::AssertionFailure()
            << "docs/guide.md step " << row.step << " names \"" << row.text << "\", " << row.window << " (" << row.id
            << ") shows \"" << shown.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Matches(const Text &row, const QWidget &window)
{
    // Kept when the id is not found, so the comparison fails with a message that says so.
    QString shown = QStringLiteral("<no control>");
    if (qobject_cast<const QMenuBar *>(&window) || qobject_cast<const QMenu *>(&window)) {
        if (const QAction *action = platform::FindAction(&window, row.id))
            shown = action->text();
    } else if (const QWidget *control = platform::FindControl(&window, row.id)) {
        shown = platform::WindowText(control);
    }
    return Matches(row, shown);
}

QString MenuTitleOf(const QMenuBar &bar, int command)
{
    // The title comes back with its mnemonic marks, which Matches strips before comparing.
    for (QAction *top : bar.actions()) {
        if (top->menu() && platform::FindAction(top->menu(), command))
            return top->text();
    }
    return QStringLiteral("<no menu>");
}

::testing::AssertionResult Walk::noted(const Text &row, ::testing::AssertionResult result)
{
    // Only a success is noted, so a text whose check failed also turns up in Unmatched.
    if (result)
        m_matched[row.step].append(QString::fromUtf8(row.text));
    return result;
}

::testing::AssertionResult Walk::Matches(const Text &row, const QWidget &window)
{
    // The qualification is needed: the member hides the free function, and a plain Matches would
    // call itself without end.
    return noted(row, guide::Matches(row, window));
}

::testing::AssertionResult Walk::Matches(const Text &row, const QString &shown)
{
    return noted(row, guide::Matches(row, shown));
}

QStringList Walk::Unmatched(int step, const QStringList &others) const
{
    QStringList out;
    for (const QString &text : Quoted(step)) {
        // Compares by text, so one match covers a phrase the step quotes several times, and an
        // uncovered phrase is listed once. Texts in others are left out.
        if (!m_matched.value(step).contains(text) && !others.contains(text) && !out.contains(text))
            out << text;
    }
    return out;
}

} // namespace guide
