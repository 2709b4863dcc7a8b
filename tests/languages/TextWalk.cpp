#include "tests/languages/TextWalk.h"

#include "platform/core/SqliteDb.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DocView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PropertySheet.h"
#include "tests/common/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QColorDialog>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDateTimeEdit>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <cstdio>
#include <cxxabi.h>
#include <gtest/gtest.h>

namespace textwalk {
namespace {

// Shown as they are in every language: names of products, makers and places, codes
// and units, and the data the fixtures put into the windows. (The handheld's own
// texts are English and in no table: its walk looks for other languages only.)
// clang-format off
const char *const kExceptions[] = {
    "Italiano", "Inglese", "Spagnolo", "Francese", // the languages, offered by their column names
    "Veldmark2", "Veldmark2Net", "Veldmark2Lamp", "Veldmark2LCR", "Pocketprog", "Ketra", "PABX",
    "Velto", "Lirna", "SpA", "Arvel", "Soft",
    "Alfa", "Beta", "Gamma", // providers of the fixtures
    "hhmm", "hhmmhhmm", "GGMMAAoommss", // the value patterns the configuration report prints
};
// clang-format on

// The program's column name and Qt's code of the same language.
const struct {
    const char *column;
    const char *qt;
} kLanguages[] = {{"Italiano", "it"}, {"Inglese", "en"}, {"Spagnolo", "es"}, {"Francese", "fr"}};

// The words of a text, in lower case; paths and file names a message names are data.
QStringList words(const QString &text)
{
    static const QRegularExpression path(QStringLiteral("\\S*[/\\\\]\\S*|\\S+\\.[A-Za-z0-9]{1,4}\\b"));
    QString plain = text;
    plain.replace(path, QStringLiteral(" "));
    QStringList out;
    QString word;
    for (const QChar c : plain + u' ') {
        if (c.isLetter()) {
            word += c.toLower();
            continue;
        }
        if (word.size() > 1)
            out << word;
        word.clear();
    }
    return out;
}

// Every message of one of Qt's translation files: (source, translation), read from
// the file's own format (a tagged list of messages after a fixed magic).
QList<std::pair<QString, QString>> qtMessages(const QString &code)
{
    QFile file(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_%1.qm").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    static const unsigned char magic[16] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                            0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    if (all.size() < 16 || memcmp(all.constData(), magic, 16) != 0)
        return {};
    auto u32 = [&](qsizetype at) { return qFromBigEndian<quint32>(all.constData() + at); };
    QList<std::pair<QString, QString>> out;
    for (qsizetype at = 16; at + 5 <= all.size();) {
        const int tag = static_cast<unsigned char>(all[at]);
        const qsizetype length = u32(at + 1);
        const qsizetype start = at + 5, end = std::min<qsizetype>(start + length, all.size());
        at = end;
        if (tag != 0x69) // the messages
            continue;
        QString source, translation;
        for (qsizetype p = start; p < end;) {
            const int t = static_cast<unsigned char>(all[p++]);
            if (t == 1) { // end of a message
                if (!source.isEmpty() && !translation.isEmpty())
                    out.append({source, translation});
                source.clear();
                translation.clear();
                continue;
            }
            if (t == 5) { // obsolete: four bytes
                p += 4;
                continue;
            }
            if (p + 4 > end)
                break;
            const quint32 n = u32(p);
            p += 4;
            if (n == 0xFFFFFFFF)
                continue;
            if (t == 3 && translation.isEmpty() && n % 2 == 0 && p + n <= end) { // the first (singular) form, UTF-16BE
                translation.resize(qsizetype(n / 2));
                for (quint32 i = 0; i < n / 2; ++i)
                    translation[i] = QChar(qFromBigEndian<quint16>(all.constData() + p + 2 * i));
            }
            if (t == 6)
                source = QString::fromUtf8(all.constData() + p, n);
            p += n;
        }
    }
    return out;
}

// With VELDMARK_WALK_PICTURES set to a folder, each window walked is pictured there,
// for a person to look at.
void picture(const QString &where, const QWidget *window)
{
    const QString folder = qEnvironmentVariable("VELDMARK_WALK_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString name = where;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    const_cast<QWidget *>(window)->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// The folder a file dialog of the walk lists: one folder and one file, so that each
// kind of entry shows its kind.
QString walkFolder()
{
    // One folder for the process, outside the private folders that each case empties:
    // a file dialog of a later case does not list a folder removed and made again.
    static const QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/walk-files");
    QDir().mkpath(folder + QStringLiteral("/cartella"));
    QFile file(folder + QStringLiteral("/testo.txt"));
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("walk\n");
    return folder;
}

// The dialog's list is filled by a thread of the model: until the folder is there (the
// file shows where the filter takes it; the bound only ends a wait that never ends).
void waitForListing(QFileDialog &dialog)
{
    auto *list = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!list || !list->model())
        return;
    // The list shows the dialog's folder only once the model has it: before that its
    // root is the machine's (the drive "/"), which is not the folder walked.
    const auto *files = qobject_cast<const QFileSystemModel *>(list->model());
    const QString folder = dialog.directory().absolutePath();
    const auto listed = [list, files, folder] {
        const QModelIndex root = list->rootIndex();
        if (files && (!root.isValid() || files->filePath(root) != folder))
            return 0;
        return list->model()->rowCount(root);
    };
    QElapsedTimer clock;
    clock.start();
    while (listed() < 1 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(listed(), 1) << "the file dialog lists " << qPrintable(dialog.directory().absolutePath());
}

} // namespace

QString Normalised(const QString &text)
{
    QString s = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    const qsizetype tab = s.indexOf(u'\t');
    if (tab >= 0)
        s.truncate(tab);
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(u'&');
    s.replace(u'\x01', u'&');
    s = s.simplified();
    for (;;) {
        if (s.endsWith(u':') || s.endsWith(u'…'))
            s.chop(1);
        else if (s.endsWith(QStringLiteral("...")))
            s.chop(3);
        else
            break;
        s = s.trimmed();
    }
    return s;
}

Walker::Walker(const QString &database, const QString &language) : m_vocabularyChecked(!database.isEmpty())
{
    QString code;
    for (const auto &l : kLanguages)
        if (language == QLatin1String(l.column))
            code = QString::fromLatin1(l.qt);
    EXPECT_FALSE(code.isEmpty()) << qPrintable(language);

    // The program's table: its own column, the Italian keys and the other columns.
    const QString file = database.isEmpty() ? QStringLiteral("LocaleCfg.loc") : database;
    const QString path = testsupport::binDir() + '/' + file;
    EXPECT_TRUE(QFile::exists(path)) << qPrintable(path);
    platform::SqliteDb db;
    EXPECT_TRUE(db.open(path));
    const QStringList columns = db.columns(QStringLiteral("Locale"));
    EXPECT_TRUE(columns.contains(language)) << qPrintable(language);
    const QList<QVariantList> rows = db.query(QStringLiteral("select * from Locale"));
    EXPECT_GT(rows.size(), 20);
    const int own = int(columns.indexOf(language));
    struct Pending {
        QString text, ownForm;
        bool italian;
    };
    QList<Pending> others;
    QHash<QString, QString> ownOf; // Italian key -> the program's form
    for (const QVariantList &row : rows)
        ownOf.insert(row.value(0).toString(), Normalised(row.value(own).toString()));
    // A text left in English: the program's form is the English one, while another
    // program's table translates the same Italian text into this language.
    QHash<QString, QString> translatedElsewhere; // Italian key -> that translation
    const int englishColumn = int(columns.indexOf(QStringLiteral("Inglese")));
    if (englishColumn >= 0 && englishColumn != own && language != QLatin1String("Italiano")) {
        for (const char *suiteDb : {"LocaleCfg.loc", "LocaleClp.loc", "LocaleLcr.loc", "LocaleServ.loc"}) {
            platform::SqliteDb other;
            if (!other.open(testsupport::binDir() + u'/' + QString::fromLatin1(suiteDb)))
                continue;
            const QStringList names = other.columns(QStringLiteral("Locale"));
            const int english = int(names.indexOf(QStringLiteral("Inglese")));
            const int same = int(names.indexOf(language));
            if (english < 0 || same < 0)
                continue;
            for (const QVariantList &row : other.query(QStringLiteral("select * from Locale"))) {
                const QString form = Normalised(row.value(same).toString());
                if (!form.isEmpty() && form != Normalised(row.value(english).toString()))
                    translatedElsewhere.insert(row.value(0).toString(), form);
            }
        }
    }
    auto leftInEnglish = [&](const QVariantList &row) {
        const QString ownForm = Normalised(row.value(own).toString());
        return englishColumn >= 0 && !ownForm.isEmpty() && ownForm == Normalised(row.value(englishColumn).toString())
            && translatedElsewhere.contains(row.value(0).toString());
    };
    // One word, one translation: a choice named in a list ("Urbana / Privata / Citofonica")
    // reads as the choice itself does.
    for (auto it = ownOf.cbegin(); it != ownOf.cend(); ++it) {
        const QStringList parts = it.key().split(QStringLiteral(" / "));
        if (parts.size() < 2 || it.value().isEmpty())
            continue;
        QStringList expected;
        for (const QString &part : parts)
            if (!part.contains(u' ') && !ownOf.value(part).isEmpty())
                expected << ownOf.value(part);
        if (expected.size() == parts.size() && expected.join(QStringLiteral(" / ")).toLower() != it.value().toLower())
            m_composed.insert(it.value(), expected.join(QStringLiteral(" / ")));
    }
    for (const QVariantList &row : rows) {
        const QString ownForm = Normalised(row.value(own).toString());
        if (leftInEnglish(row)) {
            m_english.insert(ownForm, translatedElsewhere.value(row.value(0).toString()));
            continue;
        }
        if (!ownForm.isEmpty()) {
            m_own.insert(ownForm);
            for (const QString &w : words(ownForm))
                m_words.insert(w);
        }
        for (int c = 0; c < int(row.size()); ++c) {
            const QString form = Normalised(row.value(c).toString());
            if (c != own && !form.isEmpty() && form != ownForm)
                others.append({form, ownForm, c == 0});
        }
    }

    // Qt's own texts: English in the sources, the rest in Qt's translation files.
    QHash<QString, QList<std::pair<QString, QString>>> qt;
    for (const auto &l : kLanguages) {
        const QString c = QString::fromLatin1(l.qt);
        if (c == QLatin1String("en"))
            continue;
        qt[c] = qtMessages(c);
        EXPECT_GT(qt[c].size(), 500) << "Qt's translation " << l.qt << " (package qt6-translations-l10n)";
    }
    QHash<QString, QString> ownQt; // English source -> the program's form
    if (code == QLatin1String("en")) {
        for (const auto &m : qt.value(QStringLiteral("es")))
            ownQt.insert(m.first, m.first);
    } else {
        for (const auto &m : qt.value(code))
            ownQt.insert(m.first, m.second);
    }
    for (auto it = ownQt.cbegin(); it != ownQt.cend(); ++it) {
        const QString form = Normalised(it.value());
        m_own.insert(form);
        for (const QString &w : words(form))
            m_words.insert(w);
    }
    for (auto it = qt.cbegin(); it != qt.cend(); ++it) {
        for (const auto &m : it.value()) {
            const QString ownForm = Normalised(ownQt.value(m.first));
            for (const QString &form : {Normalised(m.first), Normalised(m.second)})
                if (!form.isEmpty() && form != ownForm && (it.key() != code || form == Normalised(m.first)))
                    others.append({form, ownForm, false});
        }
    }
    for (auto it = m_english.begin(); it != m_english.end();) {
        it = m_own.contains(it.key()) ? m_english.erase(it) : std::next(it);
    }
    for (const Pending &p : others) {
        if (m_own.contains(p.text))
            continue;
        (p.italian ? m_italian : m_foreign).insert(p.text, p.ownForm);
    }
    for (const char *e : kExceptions) {
        m_own.insert(QString::fromUtf8(e));
        for (const QString &w : words(QString::fromUtf8(e)))
            m_words.insert(w);
    }
}

void Walker::fault(const QString &where, const QString &text, const QString &why)
{
    const QString key = where + u'\x1f' + text;
    if (m_faultKeys.contains(key))
        return;
    m_faultKeys.insert(key);
    m_faults << QStringLiteral("%1: \"%2\" %3").arg(where, text, why);
}

void Walker::check(const QString &where, const QString &text)
{
    const QString n = Normalised(text);
    if (n.isEmpty())
        return;
    ++m_seen;
    static const bool log = qEnvironmentVariableIsSet("VELDMARK_WALK_LOG"); // every text, to look at
    if (log)
        std::fprintf(stderr, "[walk] %s: %s\n", qUtf8Printable(where), qUtf8Printable(n));
    const auto composed = m_composed.constFind(n);
    if (composed != m_composed.constEnd()) {
        fault(where, text, QStringLiteral("names its choices otherwise than they read (\"%1\")").arg(*composed));
        return;
    }
    if (m_own.contains(n))
        return;
    const auto english = m_english.constFind(n);
    if (english != m_english.constEnd()) {
        fault(where, text, QStringLiteral("is left in English (the suite translates it, as \"%1\")").arg(*english));
        return;
    }
    const auto italian = m_italian.constFind(n);
    if (italian != m_italian.constEnd()) {
        fault(where, text, QStringLiteral("is Italian (should be \"%1\")").arg(*italian));
        return;
    }
    const auto foreign = m_foreign.constFind(n);
    if (foreign != m_foreign.constEnd()) {
        fault(where, text, QStringLiteral("is in another language (should be \"%1\")").arg(*foreign));
        return;
    }
    // The exchange's codes (HW, GRP001, NAME) are data in every language.
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9*#]{1,8}$"));
    if (!m_vocabularyChecked || code.match(n).hasMatch())
        return;
    QStringList unknown;
    for (const QString &w : words(n))
        if (!m_words.contains(w))
            unknown << w;
    if (!unknown.isEmpty())
        fault(where, text, QStringLiteral("has words of no text of the language: %1").arg(unknown.join(u' ')));
}

void Walker::Text(const QString &where, const QString &text)
{
    if (!m_walked.contains(where))
        m_walked << where;
    check(where, text);
    if (text.contains(u'\n'))
        for (const QString &line : text.split(u'\n'))
            check(where, line);
}

void Walker::Actions(const QString &where, const QList<QAction *> &actions)
{
    if (!m_walked.contains(where))
        m_walked << where;
    for (QAction *a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        check(where, a->text());
        if (a->toolTip() != a->text() && Normalised(a->toolTip()) != Normalised(a->text()))
            check(where, a->toolTip());
        check(where, a->statusTip());
        if (QMenu *sub = a->menu())
            Actions(where + QStringLiteral(" > ") + Normalised(a->text()), sub->actions());
    }
}

void Walker::MessageBox(const QString &where, const platform::MessageBoxRequest &request)
{
    const QString name = where + QStringLiteral(" (message box)");
    Text(name, request.text);
    Text(name, request.title);
    std::unique_ptr<QMessageBox> box = platform::CreateMessageBox(request);
    for (QAbstractButton *b : box->buttons())
        check(name, b->text());
    box->show();
    picture(name, box.get());
}

void Walker::Window(const QString &where, const QWidget *window)
{
    if (!window) {
        ADD_FAILURE() << "no window " << qPrintable(where);
        return;
    }
    if (!m_walked.contains(where))
        m_walked << where;
    check(where, window->windowTitle());
    walk(where, window);
    picture(where, window);
}

void Walker::walk(const QString &where, const QWidget *w)
{
    const bool inFileDialog = qobject_cast<const QFileDialog *>(w->window()) != nullptr;
    // A page never opened shows nothing yet (its texts are translated when it opens).
    if (auto *page = dynamic_cast<const platform::Dialog *>(w)) {
        if (!page->IsInitialized())
            return;
        static const bool log = qEnvironmentVariableIsSet("VELDMARK_WALK_LOG");
        if (log)
            std::fprintf(stderr, "[dialog] %s\n", qUtf8Printable(ClassName(w)));
    }
    check(where, w->toolTip());
    check(where, w->statusTip());
    if (auto *dock = qobject_cast<const QDockWidget *>(w))
        check(where, dock->windowTitle());
    if (auto *label = qobject_cast<const QLabel *>(w))
        check(where, label->text());
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        check(where, button->text());
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        check(where, group->title());
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        check(where, edit->placeholderText());
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        check(where, spin->specialValueText());
    // A date is shown in the program's language (month names, order), not Qt's default.
    if (auto *date = qobject_cast<const QDateTimeEdit *>(w);
        date && (date->displayedSections() & QDateTimeEdit::DateSections_Mask))
        check(where, date->text());
    if (auto *status = qobject_cast<const QStatusBar *>(w))
        check(where, status->currentMessage());
    if (auto *tabs = qobject_cast<const QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            check(where, tabs->tabText(i));
            check(where, tabs->tabToolTip(i));
        }
    }
    // Data a person typed or the exchange holds is shown as it is: edits, paths and
    // files, read-write text; fixed lists and read-only texts are checked.
    if (auto *combo = qobject_cast<const QComboBox *>(w); combo && !combo->isEditable()
        && !(inFileDialog && combo->objectName() == QLatin1String("lookInCombo"))) {
        for (int i = 0; i < combo->count(); ++i)
            check(where, combo->itemText(i));
    }
    if (auto *text = qobject_cast<const QTextEdit *>(w); text && text->isReadOnly())
        Text(where, text->toPlainText());
    if (auto *text = qobject_cast<const QPlainTextEdit *>(w); text && text->isReadOnly())
        Text(where, text->toPlainText());
    if (auto *header = qobject_cast<const QHeaderView *>(w); header && header->model() && !header->isHidden()) {
        const int n = header->orientation() == Qt::Horizontal ? header->model()->columnCount(header->rootIndex())
                                                               : header->model()->rowCount(header->rootIndex());
        // A column title is read whole: its column is at least as wide as the title
        // (Qt's file dialog sizes its own columns).
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < n; ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QString title = header->model()->headerData(i, header->orientation()).toString();
            check(where, title);
            if (header->orientation() == Qt::Horizontal && !title.isEmpty() && !inFileDialog
                && header->sectionSize(i) < header->fontMetrics().horizontalAdvance(title) + margins)
                fault(where, title, QStringLiteral("is cut: its column is %1 pixels wide").arg(header->sectionSize(i)));
        }
    }
    // A file dialog's list: the names are data, a folder's kind ("Folder") is Qt's
    // text (a file's kind comes from the system's type database).
    if (auto *view = qobject_cast<const QAbstractItemView *>(w); view && inFileDialog) {
        if (auto *files = qobject_cast<const QFileSystemModel *>(view->model())) {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < files->rowCount(root); ++r)
                if (files->isDir(files->index(r, 0, root)))
                    check(where, files->index(r, 2, root).data(Qt::DisplayRole).toString());
        }
    }
    if (auto *view = qobject_cast<const QAbstractItemView *>(w);
        view && view->model() && !inFileDialog && !qobject_cast<const QFileSystemModel *>(view->model())) {
        const QAbstractItemModel *model = view->model();
        int budget = 2000;
        std::function<void(const QModelIndex &)> items = [&](const QModelIndex &parent) {
            for (int r = 0; r < model->rowCount(parent) && budget > 0; ++r) {
                for (int c = 0; c < model->columnCount(parent); ++c, --budget) {
                    const QModelIndex i = model->index(r, c, parent);
                    check(where, i.data(Qt::DisplayRole).toString());
                    check(where, i.data(Qt::ToolTipRole).toString());
                }
                items(model->index(r, 0, parent));
            }
        };
        items(view->rootIndex());
    }
    for (QAction *a : w->actions()) {
        if (!a->isSeparator() && a->isVisible()) {
            check(where, a->text());
            check(where, a->toolTip());
            if (QMenu *sub = a->menu())
                Actions(where + QStringLiteral(" > ") + Normalised(a->text()), sub->actions());
        }
    }
    // Pages of a stack (tabs, sheets) are hidden until chosen, and shown all the same.
    const bool stack = qobject_cast<const QStackedWidget *>(w) != nullptr;
    for (QObject *child : w->children()) {
        // A menu the window keeps for a button or a right click shows its items when it opens.
        if (auto *menu = qobject_cast<QMenu *>(child)) {
            Actions(where + QStringLiteral(" > menu"), menu->actions());
            continue;
        }
        auto *c = qobject_cast<QWidget *>(child);
        // A file dialog's hidden parts (the detailed list and its column titles) show
        // at a click.
        if (!c || c->isWindow() || (c->isHidden() && !stack && !inFileDialog))
            continue;
        walk(where, c);
    }
}

bool Walker::FirstTime(const QString &key)
{
    if (m_once.contains(key))
        return false;
    m_once.insert(key);
    return true;
}

QString Walker::Report() const
{
    return QStringLiteral("%1 faults:\n%2").arg(m_faults.size()).arg(m_faults.join(u'\n'));
}

QString ClassName(const QWidget *window)
{
    const char *mangled = typeid(*window).name();
    int status = 0;
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    return out;
}

Watch::Watch(Walker &walker, const QString &where) : m_walker(walker), m_where(where)
{
    m_responder.Set([this](platform::Dialog &d) {
        const QString name = m_where + QStringLiteral(" / ") + ClassName(&d);
        m_opened << ClassName(&d);
        // Every page of a sheet is opened first, so each shows its translated texts.
        if (auto *sheet = dynamic_cast<platform::PropertySheet *>(&d)) {
            const int start = sheet->GetActiveIndex();
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                EXPECT_TRUE(sheet->SetActivePage(i)) << qPrintable(name) << " page " << i;
            sheet->SetActivePage(start);
        }
        m_walker.Window(name, &d);
        if (m_depth < kButtonDepth && m_walker.FirstTime(ClassName(&d))) {
            ++m_depth;
            pressButtons(d, name);
            --m_depth;
        }
        if (!d.isVisible())
            return; // a button ended it
        if (!answer || !answer(d))
            d.SendCommand(platform::IDCANCEL);
    });
    m_boxes.Set([this](const platform::MessageBoxRequest &r) {
        m_opened << QStringLiteral("box: ") + r.text;
        m_walker.MessageBox(m_where, r);
        return m_boxes.Former() ? m_boxes.Former()(r) : platform::DefaultButton(r.flags);
    });
    m_files.Set([this](const platform::FileDialogRequest &r) {
        // Made before the dialog: a dialog opened in its parent (the current folder may
        // be the temporary one) lists the parent on a thread, and a listing begun before
        // the folder was made drops it from the model, taking the dialog's folder along.
        const QString folder = walkFolder();
        std::unique_ptr<QFileDialog> dialog = platform::CreateFileDialog(r);
        dialog->setDirectory(folder);
        dialog->show();
        waitForListing(*dialog);
        m_opened << QStringLiteral("QFileDialog");
        m_walker.Window(m_where + QStringLiteral(" / file dialog"), dialog.get());
        const QString chosen = file ? file(r) : QString();
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    });
    m_colours.Set([this](const QColor &initial, QWidget *parent) {
        QColorDialog dialog(initial, parent);
        dialog.show();
        m_opened << QStringLiteral("QColorDialog");
        m_walker.Window(m_where + QStringLiteral(" / colour dialog"), &dialog);
        return QColor();
    });
    m_prints.Set([this](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.show();
        m_opened << QStringLiteral("QPrintDialog");
        m_walker.Window(m_where + QStringLiteral(" / print dialog"), &dialog);
        return false;
    });
    m_previews.Set([this](QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *parent) {
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) { paint(p); });
        dialog.show();
        m_opened << QStringLiteral("QPrintPreviewDialog");
        m_walker.Window(m_where + QStringLiteral(" / print preview"), &dialog);
    });
}

void Watch::pressButtons(platform::Dialog &d, const QString &name)
{
    auto *sheet = dynamic_cast<platform::PropertySheet *>(&d);
    const int pages = sheet ? sheet->GetPageCount() : 1;
    static const bool log = qEnvironmentVariableIsSet("VELDMARK_WALK_LOG");
    for (int p = 0; p < pages && d.isVisible(); ++p) {
        QWidget *area = &d;
        if (sheet) {
            if (!sheet->SetActivePage(p))
                continue;
            area = sheet->GetPage(p);
        }
        for (QAbstractButton *b : area->findChildren<QAbstractButton *>()) {
            if (!d.isVisible())
                return;
            const int id = platform::ControlId(b);
            const bool push = qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b);
            if (!push || id == platform::IDOK || id == platform::IDCANCEL || id == platform::IDHELP || b->window() != &d
                || !b->isVisibleTo(&d) || !b->isEnabled())
                continue;
            QMenu *menu = nullptr;
            if (auto *pb = qobject_cast<QPushButton *>(b))
                menu = pb->menu();
            else if (auto *tb = qobject_cast<QToolButton *>(b))
                menu = tb->menu();
            if (log)
                std::fprintf(stderr, "[press] %s: %s\n", qUtf8Printable(name), qUtf8Printable(b->text()));
            if (!menu) {
                // A menu the button pops up itself waits for a choice: it is closed.
                QTimer::singleShot(0, &d, [] {
                    if (QWidget *popup = QApplication::activePopupWidget())
                        popup->close();
                });
                b->click();
                continue;
            }
            // A menu of its own would wait for a choice: its items are chosen instead.
            for (QAction *a : menu->actions()) {
                if (!a->isSeparator() && a->isEnabled() && !a->menu() && d.isVisible())
                    a->trigger();
            }
        }
    }
}

void Watch::Walk(const QWidget *window)
{
    m_opened << ClassName(window);
    m_walker.Window(m_where + QStringLiteral(" / ") + ClassName(window), window);
}

Watch::~Watch() = default;

} // namespace textwalk
