#pragma once
// The configuration model's items as the end-to-end tests of the transfer look at them.
#include "model/ConfigModel.h"
#include "model/ProgParam.h"

#include <QSet>
#include <QString>

namespace e2e {

// The value an item shows: a general parameter's own text, else the item's value text.
inline QString valueText(CProgParam *item)
{
    if (auto *g = dynamic_cast<CGeneralParam *>(item))
        return g->GetValue();
    return item->GetValueText();
}

// The first item of the model for a code and index, as the reply dispatch finds it.
inline CProgParam *findItem(const QString &code, const QString &index)
{
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        QString own;
        item->CopyIndex(own);
        if (item->GetCode() == code && own == index)
            return item;
    }
    return nullptr;
}

// A value of the exchange's own that the model keeps as it comes, unlike the factory one.
inline QString changedValue(const QString &code, const QString &index, int n)
{
    static const QSet<QString> keep{"940", "HW", "910", "920"}; // the password and the exchange's own data
    if (keep.contains(code))
        return {};
    if (code == "500")
        return "1";
    if (code == "582")
        return "2";
    if (code == "510" || code == "520" || code == "530")
        return index == "012" ? "013" : "012"; // another extension, never itself
    if (code == "600")
        return "9";
    if (code == "390")
        return "0730";
    if (code == "7620" || code == "7621")
        return "08002000";
    return QString::number(1000 + n);
}

} // namespace e2e
