#pragma once
// The configuration model's items as the end-to-end tests of the transfer look at them.
#include "model/ConfigModel.h"
#include "model/ProgParam.h"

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

} // namespace e2e
