/*
 * Shows a frameless, non-modal notice with two bold title lines and a message line. SetTitles only
 * stores its texts, and Create copies them into the labels, so titles must be set first;
 * SetMessage takes effect at once. DestroyWindow hides the dialog and lets Create run again.
 */
#include "platform/widgets/WaitDlg.h"

#include <QLabel>
#include <QVBoxLayout>

CWaitDlg::CWaitDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CWaitDlg"));
    setModal(false);
    setFrameStyle();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 14);
    layout->setSpacing(8);
    auto make = [&](int id) {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("ctrlId", id);
        label->setMinimumWidth(342);
        layout->addWidget(label);
        return label;
    };
    m_title1 = make(IDC_TITLE1);
    m_title2 = make(IDC_TITLE2);
    m_message = make(IDC_MESSAGE);
}

void CWaitDlg::setFrameStyle()
{
    // A modal frame without a caption: a raised border drawn by the dialog itself.
    setStyleSheet(QStringLiteral("CWaitDlg { border: 2px outset palette(mid); }"));
}

void CWaitDlg::SetTitles(QString first, QString second)
{
    m_firstTitle = std::move(first);
    m_secondTitle = std::move(second);
}

bool CWaitDlg::Create(QWidget *parent)
{
    if (m_created)
        return false;
    // Passing the current flags keeps this a frameless top-level dialog; setParent without flags
    // would embed it in the parent. Reparenting also hides a widget, so show comes afterwards.
    if (parent)
        setParent(parent, windowFlags());
    OnInitDialog();
    m_created = true;
    show();
    return true;
}

// The labels survive, so a later Create reuses them with the titles stored by then.
void CWaitDlg::DestroyWindow()
{
    hide();
    m_created = false;
}

bool CWaitDlg::OnInitDialog()
{
    m_boldFont = m_title1->font();
    m_boldFont.setWeight(QFont::Bold);
    m_title1->setFont(m_boldFont);
    m_title2->setFont(m_boldFont);
    m_title1->setText(m_firstTitle);
    m_title2->setText(m_secondTitle);
    return true;
}

void CWaitDlg::SetMessage(const QString &text)
{
    m_message->setText(text);
}

// An id other than the three label ids gives nullptr.
QLabel *CWaitDlg::Control(int id) const
{
    switch (id) {
    case IDC_TITLE1: return m_title1;
    case IDC_TITLE2: return m_title2;
    case IDC_MESSAGE: return m_message;
    }
    return nullptr;
}
