/*
 * Gives the editors' plain dialogs the pages' help and pictures and the check of the login's
 * rights, and tracks which values a dialog really changed. A value bound through ValueBindings is
 * loaded into the dialog and read straight back as its baseline; StoreChanged later reads it again
 * and stores it when the two differ. PartlySet uses the same baseline and belongs before
 * StoreChanged, which skips a half-filled value without a word.
 */
#include "client/editors/DialogSupport.h"

#include "client/editors/EditorPage.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/ui/MDIFrame.h"

// Outside any namespace, as the resource system asks.
static void initEditorPictures()
{
    Q_INIT_RESOURCE(Editors);
}

namespace net {

namespace DialogSupport {

void ShowHelp(const QString &page)
{
    // The shower is the pages' own: borrow it and put it back at once.
    CEditorPage::HelpShower shower = CEditorPage::SetHelpShower({});
    // Handed back as a copy, because the local one is still called below, and before that call, so
    // a help page opened from inside the shower finds it in place.
    CEditorPage::SetHelpShower(shower);
    if (shower)
        shower(page);
    else
        CUtility::ShowHelp(page);
}

QPixmap Picture(int id)
{
    // The static initialiser runs on the first picture asked for; resources linked in from a
    // static library are not registered until Q_INIT_RESOURCE names them.
    static const bool once = (initEditorPictures(), true);
    (void)once;
    return platform::LoadBitmapResource(id);
}

bool ReadOnlyLogin()
{
    const int level = theConfigModel().GetAccessLevel();
    return level == 1 || level == 3;
}

void ValueBindings::Bind(const std::function<void()> &load, Read read, Store store)
{
    if (load)
        load();
    Binding b{std::move(read), std::move(store), {}, {}, false};
    // The baseline comes from the dialog and not from the loaded value: a control may reshape what
    // it is given, and that must not count as a change.
    b.before = b.read();
    m_bindings.push_back(std::move(b));
}

void ValueBindings::Bind(const CProgParam &item, const std::function<void(const QString &)> &load, Read read,
                         Store store, Fields fields)
{
    const QString shown = NotKnown::Shown(item);
    // The reference captures are enough here, since the other Bind calls load before it returns.
    Bind([&] { load(shown); }, std::move(read), std::move(store));
    Binding &b = m_bindings.back();
    b.what = item.GetDescription().isEmpty() ? item.GetCode() : item.GetDescription();
    // Set only when the value was masked at loading; a known value of several fields is stored
    // like any other.
    b.whole = fields == SeveralFields && NotKnown::IsMasked(shown);
}

QString ValueBindings::PartlySet() const
{
    for (const Binding &b : m_bindings) {
        if (!b.whole)
            continue;
        const QString after = b.read();
        if (after != b.before && NotKnown::IsPartial(after))
            return b.what;
    }
    return {};
}

int ValueBindings::StoreChanged() const
{
    int stored = 0;
    for (const Binding &b : m_bindings) {
        const QString after = b.read();
        // A field not known was never the user's: none reaches the model.
        if (after == b.before || (b.whole && after.contains(NotKnown::kMark)))
            continue;
        b.store(after);
        ++stored;
    }
    return stored;
}

} // namespace DialogSupport

} // namespace net
