#include "platform/widgets/TranslatedMenu.h"

#include "platform/core/Locale.h"

#include <QAction>
#include <QMenu>

namespace controls {

void TranslateMenuItems(QMenu *menu)
{
    if (!menu)
        return;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The Italian text stays with the item, so a later pass translates from it
        // again instead of from a translation.
        QString key = action->property("localeKey").toString();
        if (key.isEmpty()) {
            key = action->text();
            action->setProperty("localeKey", key);
        }
        if (!key.isEmpty())
            action->setText(CLocale::Tr(key));
        if (QMenu *sub = action->menu()) {
            if (sub != menu)
                TranslateMenuItems(sub);
        }
    }
}

} // namespace controls
