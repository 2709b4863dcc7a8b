/*
 * Carries values between the model and the pages of a property sheet. The binding methods hand
 * m_values the functions that load, read and store a value; Run shows the sheet and, after OK,
 * lets m_values store what changed. Pages are added and values bound before Run, and the pages
 * must live until it returns, since the sheet is given their addresses.
 */
#include "client/editors/SheetLauncher.h"

#include "client/editors/EditorPage.h"
#include "client/editors/NotKnown.h"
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

void CSheetLauncher::Bind(const CProgParam &item, const Setter &load, Getter read, Setter store)
{
    m_values.Bind(item, load, std::move(read), std::move(store));
}

void CSheetLauncher::BindWhole(const CProgParam &item, const Setter &load, Getter read, Setter store)
{
    m_values.Bind(item, load, std::move(read), std::move(store), DialogSupport::ValueBindings::SeveralFields);
}

void CSheetLauncher::BindParam(int n, const Setter &set, Getter get, const In &in, Out out)
{
    bindParam(n, set, std::move(get), in, std::move(out), DialogSupport::ValueBindings::OneField);
}

void CSheetLauncher::BindParamWhole(int n, const Setter &set, Getter get)
{
    bindParam(n, set, std::move(get), {}, {}, DialogSupport::ValueBindings::SeveralFields);
}

void CSheetLauncher::bindParam(int n, const Setter &set, Getter get, const In &in, Out out,
                               DialogSupport::ValueBindings::Fields fields)
{
    // The load function captures by reference and is meant to run within this call. The store
    // function is needed later, after the sheet has closed, so it holds its own copies of n and
    // out.
    m_values.Bind(
        theConfigModel().GetParam(n),
        [&](const QString &value) { set(in && !NotKnown::IsMasked(value) ? in(value) : value); }, std::move(get),
        [n, out = std::move(out)](const QString &value) {
            if (!out) {
                theConfigModel().SetParam(n, value);
            } else if (const std::optional<QString> v = out(value)) {
                theConfigModel().SetParam(n, *v);
            }
        },
        fields);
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
    // Cleared first, so a cancelled run reports 0 and not the count of an earlier one.
    m_stored = 0;
    // Runs on confirmation, before anything is stored: a value set only in part refuses it with a
    // message, and an empty text from PartlySet lets it pass.
    m_sheet.SetConfirmCheck([this] {
        const QString partly = m_values.PartlySet();
        if (partly.isEmpty())
            return true;
        CEditorPage::UserMessageText(NotKnown::Refusal(partly), platform::MB_ICONEXCLAMATION);
        return false;
    });
    const int result = m_sheet.DoModal();
    if (result != platform::IDOK)
        return result;
    m_stored = m_values.StoreChanged();
    return result;
}

} // namespace net
