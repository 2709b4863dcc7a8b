/*
 * Keeps one process-wide list of settings pages, unique by title and sorted by order; readers get
 * a copy, so later registrations do not change it.
 */
#include "client/shell/AppSettingsPages.h"

#include "platform/core/Locale.h"

#include <algorithm>

namespace net {

namespace {
QList<AppSettingsPageInfo> &pages()
{
    static QList<AppSettingsPageInfo> list;
    return list;
}
} // namespace

void RegisterAppSettingsPage(AppSettingsPageInfo info)
{
    QList<AppSettingsPageInfo> &list = pages();
    // Removed before the append, so a page registered again replaces the former one.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const AppSettingsPageInfo &p) { return p.title == info.title; }),
               list.end());
    list.append(std::move(info));
    // Being stable, the sort leaves pages of equal order as they were registered.
    std::stable_sort(list.begin(), list.end(),
                     [](const AppSettingsPageInfo &a, const AppSettingsPageInfo &b) { return a.order < b.order; });
}

QList<AppSettingsPageInfo> RegisteredAppSettingsPages()
{
    return pages();
}

void ClearAppSettingsPages()
{
    pages().clear();
}

QString TranslateTitlePath(const QString &path)
{
    // Each part is looked up by itself, so "A::B" needs translations of "A" and "B" only.
    QStringList parts = path.split(QStringLiteral("::"));
    for (QString &part : parts)
        part = CLocale::Tr(part);
    return parts.join(QStringLiteral("::"));
}

} // namespace net
