/*
 * Hands the call log's pages to the sheets that show them, by registering factories. Two adapters
 * put pages behind the interfaces those sheets work with: one passes its calls straight on, the
 * other also moves a parameter between the configuration and its page. Registration builds no
 * page; each is made when its factory is called.
 */
#include "client/calllog/CallLogParts.h"

#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/calllog/SetupPages.h"
#include "client/calllog/StampaContinua.h"
#include "client/editors/LogPrinterPage.h"
#include "client/editors/NotKnown.h"
#include "client/shell/AppSettingsPages.h"
#include "client/shell/MainFrame.h"
#include "client/tariffs/TariffSheet.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

namespace net {

namespace {
// General parameter of the lamp-field monitors' caller display.
constexpr int kCallerDisplayParam = 124;

// Owns the page as a member, so the reference from Page() is good only while the link lives.
class CLogPrinterLink : public CLogPrinterPageLink
{
public:
    platform::PropertyPage &Page() override { return m_page; }
    void SetExtensionList(const QStringList *numbers) override { m_page.SetExtensionList(numbers); }
    void SetPrintLastDigits(const QString &value) override { m_page.SetPrintLastDigits(value); }
    QString GetPrintLastDigits() const override { return m_page.GetPrintLastDigits(); }
    void SetLogMode(const QString &value) override { m_page.SetLogMode(value); }
    QString GetLogMode() const override { return m_page.GetLogMode(); }

private:
    CSetupLogStampa m_page;
};

class CCampLink : public CAppSettingsPage
{
public:
    platform::PropertyPage &Page() override { return m_page; }
    void Load() override
    {
        m_before = NotKnown::Shown(theConfigModel().GetParam(kCallerDisplayParam));
        m_page.SetSettings(m_before);
        // Read back from the page, so that Store compares two texts in the page's own form and an
        // untouched page sends nothing.
        m_before = m_page.GetSettings();
    }
    void Store() override
    {
        // The monitors read the value from the server: it goes out at once.
        const QString value = m_page.GetSettings();
        // A text that still holds the mark is not stored, so the mark cannot replace the real
        // value.
        if (value == m_before || value.contains(NotKnown::kMark))
            return;
        // Without a main frame the value goes into the model only.
        if (g_pMainFrame)
            g_pMainFrame->StoreAndSendParam(kCallerDisplayParam, value);
        else
            theConfigModel().SetParam(kCallerDisplayParam, value);
    }

private:
    CSetupCampPage m_page;
    QString m_before;
};
} // namespace

void RegisterCallLog()
{
    // The title is translated when a page is made, not at registration.
    tariffs::SetLogPageFactory([]() -> std::unique_ptr<platform::PropertyPage> {
        auto page = std::make_unique<CPageGestioneTrafficoTelefonico>();
        page->SetTitle(CLocale::Tr(QStringLiteral("Gestione Log")));
        return page;
    });
    SetContinuousPrintViews({[](QWidget *parent) -> QWidget * { return new CStampaContinuaPage(parent); },
                             [](QWidget *parent) -> QWidget * { return new CStampaContinuaPageSetup(parent); }});
    SetLogPrinterPageFactory([] { return std::make_unique<CLogPrinterLink>(); });
    RegisterAppSettingsPage({20, QStringLiteral("Campo lampade"), 1, [] { return std::make_unique<CCampLink>(); }});
}

} // namespace net
