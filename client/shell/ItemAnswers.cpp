#include "client/shell/ItemAnswers.h"

#include "model/ProgParam.h"

#include <algorithm>

namespace net {

void CItemAnswers::Reset()
{
    *this = CItemAnswers{};
}

void CItemAnswers::Start(int index, const CProgParam *item)
{
    QString read;
    item->BuildReadCommand(read);
    read.chop(1); // the closing '#': an answer goes on with '*' and its value
    m_key = read + u'*';
    m_current = index;
    m_sends = 0;
    m_answers = 0;
}

bool CItemAnswers::TakeLate()
{
    if (m_late <= 0)
        return false;
    --m_late;
    return true;
}

void CItemAnswers::Leave()
{
    if (m_current >= 0)
        m_late += std::max(0, m_sends - m_answers);
    m_current = -1;
}

int CItemAnswers::TakeResume()
{
    const int resume = m_resumeAt;
    m_resumeAt = -1;
    return resume;
}

bool CItemAnswers::SilentAgain(const CProgParam *item)
{
    if (m_silentOnce.contains(item))
        return true;
    m_silentOnce.insert(item);
    return false;
}

} // namespace net
