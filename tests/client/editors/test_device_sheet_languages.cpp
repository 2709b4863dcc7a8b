// Every text of the line, features, classes, hardware and extension editors has its
// English, Spanish and French translation; every page is pictured in each language.
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "platform/core/Locale.h"

namespace {
struct Launcher {
    const char *name;
    std::function<int(CConfigEditors &)> launch;
};

const Launcher kSheets[] = {
    {"classes", [](CConfigEditors &e) { return e.OnClassesSheet(); }},
    {"hardware", [](CConfigEditors &e) { return e.OnHardwareDialog(); }},
    {"features", [](CConfigEditors &e) { return e.OnFeaturesSheet(); }},
    {"line", [](CConfigEditors &e) { return e.OnLineSheet(0); }},
    {"extension", [](CConfigEditors &e) { return e.OnExtensionSheet(0); }},
};
} // namespace

class DeviceSheetLanguages : public Editors
{
protected:
    // Opens every page of each editor; fn sees each, with the editor's name.
    void everyPage(const std::function<void(QWidget &page, const QString &name, int index)> &fn)
    {
        for (const Launcher &l : kSheets) {
            platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
                if (auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d)) {
                    fn(*sheet, QString::fromLatin1(l.name), -1);
                    for (int i = 0; i < sheet->GetPageCount(); ++i) {
                        sheet->SetActivePage(i);
                        fn(*sheet->GetPage(i), QString::fromLatin1(l.name), i);
                    }
                } else {
                    fn(d, QString::fromLatin1(l.name), 0);
                }
                d.SendCommand(platform::IDCANCEL);
            });
            l.launch(*editors);
        }
    }
};

TEST_F(DeviceSheetLanguages, EveryTextHasItsTranslations)
{
    QStringList texts;
    everyPage([&](QWidget &page, const QString &, int index) {
        if (index < 0) {
            auto &sheet = static_cast<CCustomPropertysheet &>(page);
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                if (!sheet.GetPage(i)->Title().front().isDigit())
                    texts << sheet.GetPage(i)->Title();
            return;
        }
        texts << page.windowTitle() << fixedTexts(page);
    });
    texts.removeDuplicates();
    texts.removeAll(QString());
    texts.removeIf([](const QString &t) { return t.startsWith("Classe "); }); // "Classe %d"
    texts << "Classe";
    // Texts of lists and captions composed with numbers.
    texts << "Scheda" << "Valore" << "Scheda interno" << "Scheda linea" << "Scheda Citofonica" << "Scheda Risponditore"
          << " Assente" << " Presente" << " 4+n" << " 1+n" << " Dulex" << " Dorvox" << "Prima linea privata libera"
          << "Attenzione dovete scegliere gli orari di funzionamento per la modalità G/N automatica. Se non inserite "
             "gli orari il PABX rimarrà nello stato G/N in cui si trova adesso."
          << "Per poter attivare questa prestazione è necessario prima configurare il derivato segreteria!"
          << "Programmazione linea " << "[Dispositivo non presente]" << "Step [@] giorno" << "Step [@] notte"
          << "Messaggio" << "Programmazione interno n° " << "Nessuna";
    EXPECT_TRUE(testsupport::allTranslated(texts));
}

// Kept for the pictures it writes.
class DeviceSheetPictures : public DeviceSheetLanguages
{
};

TEST_F(DeviceSheetPictures, EveryPageInEveryLanguage)
{
    for (const char *language : {"Inglese", "Spagnolo", "Francese"}) {
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        everyPage([&](QWidget &page, const QString &name, int index) {
            if (index < 0 || (name == "classes" && index > 0)) // nine pages of one layout
                return;
            auto *window = static_cast<platform::Dialog *>(page.window());
            EXPECT_FALSE(window->GetDlgItemText(platform::IDOK).contains("Conferma")) << language;
            picture(*window, QStringLiteral("%1-%2-%3").arg(name).arg(index).arg(QString::fromLatin1(language)));
        });
    }
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}
