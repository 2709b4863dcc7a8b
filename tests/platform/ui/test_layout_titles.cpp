// Every window a program shows on its own has a title in its layout: a dialog without
// one shows "Untitled" (or nothing) in the desktop's title bar while it runs.
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

struct Form {
    QString widgetClass, title;
    bool hasTitle = false;
};

// The form's own widget: its class and its windowTitle property.
Form readForm(const QString &path)
{
    QFile file(path);
    Form form;
    if (!file.open(QIODevice::ReadOnly))
        return form;
    QXmlStreamReader xml(&file);
    int depth = 0, widgetDepth = 0;
    bool inTitle = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == u"widget" && form.widgetClass.isEmpty()) {
                form.widgetClass = xml.attributes().value(QLatin1String("class")).toString();
                widgetDepth = depth;
            } else if (xml.name() == u"property" && depth == widgetDepth + 1
                       && xml.attributes().value(QLatin1String("name")) == QLatin1String("windowTitle")) {
                form.hasTitle = true;
                inTitle = true;
            } else if (inTitle && xml.name() == u"string") {
                form.title = xml.readElementText().trimmed();
                --depth;
                inTitle = false;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"property")
                inTitle = false;
            --depth;
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return form;
}

} // namespace

TEST(LayoutTitles, EveryFormShownOnItsOwnHasATitle)
{
    // Forms that never stand alone: pages whose tab caption the program gives them.
    const QMap<QString, QString> embedded = {
        {"Veldmark2LCR/CDialConfig.ui", "tab page of the main dialog, captioned \"Configurazione\" there"},
        {"Veldmark2LCR/CViewClass.ui", "tab page of the main dialog, captioned \"Fasce orarie\" there"},
    };
    const QString root = QStringLiteral(VELDMARK_RESOURCES_DIR);
    QStringList missing, seen;
    QDirIterator it(root, {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        seen << name;
        const Form form = readForm(path);
        ASSERT_FALSE(form.widgetClass.isEmpty()) << name.toStdString();
        if (embedded.contains(name))
            continue;
        if (form.title.isEmpty())
            missing << QStringLiteral("%1 (%2)").arg(name, form.widgetClass);
    }
    // The walk found the programs' layouts, among them the reception's progress window.
    EXPECT_TRUE(seen.contains("Veldmark2Net/CTransferDlg.ui"));
    EXPECT_TRUE(seen.contains("Pocketprog/CPocketprogDlg.ui"));
    for (const QString &name : embedded.keys())
        EXPECT_TRUE(seen.contains(name)) << "an exception for a layout that is gone: " << name.toStdString();
    EXPECT_TRUE(missing.isEmpty()) << "without a title: " << missing.join(", ").toStdString();
}
