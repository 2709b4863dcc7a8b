#pragma once
// The section report windows of the extensions, lines, intercom, numbering plan,
// special numbers, providers and phone book under test: each opened through its
// own template in an MDI frame, with the login, the print filters and the model
// at factory state; golden text reports and printed sections read back.
#include "tests/client/views/ReportTestSupport.h"

#include "platform/core/Codec.h"

#include <functional>
#include <map>
#include <memory>

namespace sectiontest {

using namespace reporttest;

inline QString goldenPath(const QString &name)
{
    return QStringLiteral(VELDMARK_VIEWS_GOLDEN_DIR) + '/' + name;
}

// Compares a saved text report with its golden file, or rewrites the file when
// VELDMARK_UPDATE_GOLDEN is set.
inline void expectGolden(const QByteArray &text, const QString &file)
{
    EXPECT_FALSE(text.contains('\r'));
    if (qEnvironmentVariableIsSet("VELDMARK_UPDATE_GOLDEN")) {
        QFile out(goldenPath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return;
    }
    QFile golden(goldenPath(file));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    EXPECT_EQ(platform::fromCp1252(text), platform::fromCp1252(golden.readAll()));
}

// Every text of a printout in spool order.
struct Printed {
    QString text;
    int format;
    int shading;
    int fontSize;
    QString font;
};
inline QList<Printed> printed(const std::vector<PrintSpoolRecord> &records)
{
    QList<Printed> out;
    for (const PrintSpoolRecord &r : records)
        if (r.kind == 0)
            out.append({r.text, r.format, r.shading, r.fontSize, r.fontName});
    return out;
}

// What a laid-out report holds: banners (dark titles), tables and blank lines.
struct Table {
    QStringList header;
    QList<QStringList> rows;
};
struct Block {
    QString banner;      // the dark title that opens the block; empty before the first
    QList<Table> tables;
    QStringList notices; // unboxed "Arial" texts other than blanks
    int blankLines = 0;
};
// Reads blocks back: a dark boxed title opens a block; a header cell (bold and
// boxed on light grey) starts or continues a table's header of `columns` cells,
// other boxed cells fill its rows.
inline QList<Block> blocksOf(const std::vector<PrintSpoolRecord> &records, int columns = 3)
{
    QList<Block> blocks{Block{}};
    for (const PrintSpoolRecord &r : records) {
        if (r.kind != 0)
            continue;
        if ((r.format & 0x11) == 0x11 && r.shading == 4) {
            blocks.append(Block{r.text, {}, {}, 0});
            continue;
        }
        Block &b = blocks.last();
        if (!(r.format & 0x10)) {
            if (r.text.trimmed().isEmpty())
                ++b.blankLines;
            else if (r.fontName == QStringLiteral("Arial")) // not the page header or footer
                b.notices << r.text;
            continue;
        }
        if (r.shading == 2) { // header cells
            if (b.tables.isEmpty() || b.tables.last().header.size() == columns || !b.tables.last().rows.isEmpty())
                b.tables.append(Table{});
            b.tables.last().header << r.text;
            continue;
        }
        if (b.tables.isEmpty())
            continue;
        Table &t = b.tables.last();
        if (t.rows.isEmpty() || t.rows.last().size() == columns)
            t.rows.append(QStringList{});
        t.rows.last() << r.text;
    }
    return blocks;
}

// A picture of the report window at a size that shows its columns.
inline void snapshotWindow(CFatherClassView &view, const QString &name)
{
    QWidget *window = view.GetParentFrame();
    window->resize(1000, 560);
    snapshot(*window, name);
}

const QSize kTallPage(2000, 400000); // no page breaks: every table is whole

// The frame with a template for every report kind under test.
class SectionReports : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        resetLogin();
    }
    void TearDown() override
    {
        ReportFixture::TearDown();
        resetLogin();
    }
    static void resetLogin()
    {
        CConfigModel &m = theConfigModel();
        m.SetAccessLevel(2);
        m.SetLoginExtension(QString());
        CCfgIniFile &cfg = theCfgIniFile();
        cfg.SetExtensionPrintFilter(QString());
        cfg.SetLinePrintFilter(QString());
        cfg.compactPrint = 0;
        cfg.SetLanguage(QStringLiteral("Italiano"));
    }

    // One known configuration and the golden file of its text report.
    struct GoldenCase {
        const char *file;
        const char *language;
        std::function<void()> setup;
    };
    // For each case: model, settings and login at factory state, the case's setup
    // and language, then the document's saved text against the golden file;
    // `check` looks at each text as well.
    template <typename Doc>
    void expectGoldenCases(const std::vector<GoldenCase> &cases,
                           const std::function<void(const QByteArray &)> &check = {})
    {
        for (const GoldenCase &c : cases) {
            SCOPED_TRACE(c.file);
            resetModelAndSettings();
            resetLogin();
            c.setup();
            theCfgIniFile().SetLanguage(QString::fromUtf8(c.language));
            Doc doc;
            const QByteArray text = savedText(doc);
            if (check)
                check(text);
            expectGolden(text, QString::fromUtf8(c.file));
        }
    }

    template <typename Doc, typename View>
    View *open()
    {
        auto &tmpl = templates[typeid(View).name()];
        if (!tmpl) {
            tmpl = std::make_unique<platform::DocTemplate>(128, [] { return new Doc; }, [] { return new View; });
            tmpl->SetFrameWindow(&frame);
        }
        platform::Document *doc = tmpl->OpenDocumentFile();
        return doc ? static_cast<View *>(doc->GetViews().value(0)) : nullptr;
    }

    std::map<std::string, std::unique_ptr<platform::DocTemplate>> templates;
};

} // namespace sectiontest
