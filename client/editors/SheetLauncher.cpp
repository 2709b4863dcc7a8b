#include "client/editors/SheetLauncher.h"

#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

namespace net {

CSheetLauncher::CSheetLauncher(const QString &caption, QWidget *parent)
    : m_sheet(CLocale::Tr(caption), parent)
{
}

CSheetLauncher::CSheetLauncher(Translated caption, QWidget *parent) : m_sheet(caption.text, parent) {}

void CSheetLauncher::AddPage(platform::PropertyPage &page, const QString &title)
{
    page.SetTitle(CLocale::Tr(title));
    m_sheet.AddPage(&page);
}

void CSheetLauncher::Bind(const std::function<void()> &load, Getter read, Setter store)
{
    m_values.Bind(load, std::move(read), std::move(store));
}

void CSheetLauncher::BindParam(int n, const Setter &set, Getter get, const In &in, Out out)
{
    Bind(
        [&] {
            const QString value = theConfigModel().GetParam(n).GetValue();
            set(in ? in(value) : value);
        },
        std::move(get),
        [n, out = std::move(out)](const QString &value) {
            if (!out) {
                theConfigModel().SetParam(n, value);
            } else if (const std::optional<QString> v = out(value)) {
                theConfigModel().SetParam(n, *v);
            }
        });
}

QString CSheetLauncher::DisplayForm(const QString &value)
{
    return CConfigModel::DecodeDialString(value);
}

std::optional<QString> CSheetLauncher::PabxForm(const QString &value)
{
    return CConfigModel::EncodeDialString(value);
}

int CSheetLauncher::Run()
{
    m_stored = 0;
    const int result = m_sheet.DoModal();
    if (result != platform::IDOK)
        return result;
    m_stored = m_values.StoreChanged();
    return result;
}

} // namespace net
