#pragma once
// Base of the handheld's pages: one screen each, shown by the page manager, which
// loads the page from the data image when it is shown and stores it when it is left.
// The base gives the pages their colours and font, their fields (PageFields), value
// labels edited with the page's one scroll bar, tab labels and the arrow buttons.
#include "handheld/PageFields.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EntryFields.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

class QLabel;
class QScrollBar;

namespace handheld {

class CPocketprogApp;

class CPageDialog : public platform::Dialog
{
public:
    static QColor BackgroundColour() { return QColor(188, 199, 230); }
    static QColor HighlightColour() { return QColor(224, 230, 115); }
    static QColor TextColour() { return QColor(13, 124, 188); }

    CPageDialog(CPocketprogApp &app, int slot);
    int Slot() const { return m_slot; }

    // reason 0: the page manager; 1: the page itself, switching records. By default
    // the page's fields are loaded from and stored to its FieldRecord.
    virtual void LoadFromImage(int reason);
    virtual void StoreToImage(int reason);
    // LoadFromImage and StoreToImage as the page manager and record switches run
    // them: the page works on a copy of the image taken when it was loaded, and
    // Store hands the engine only what the page changed in that copy. Records that
    // arrived meanwhile keep their other values, and an edit to a record still being
    // read is kept over it when it comes (PabxImage::StoreEdits).
    void Load(int reason);
    void Store(int reason);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    // Pages have no OK; the cancel key closes the program (CPocketprogApp::RequestClose),
    // whose own question covers the page's edits (stored first, as leaving it would).
    void OnOK() override {}
    void OnCancel() override;
    bool MayDropWork() override { return true; }

    // A record page's fields, kept as every list with fields keeps them (null on
    // other pages).
    platform::EntryFields *RecordFields() const { return m_recordFields.get(); }
    // The questions of the handheld's fields: English, as all its texts.
    static platform::EntryFields::Texts HandheldTexts();

    // What the page shows of its value labels and tabs.
    int SelectedValueLabel() const { return m_selected; }
    bool IsHighlighted(int id) const;
    int LabelValue(int id) const;

protected:
    CPocketprogApp &App() const { return m_app; }
    uint8_t *Image() const;
    // The record (or block) the page's fields belong to; null for pages without fields.
    virtual uint8_t *FieldRecord() const { return nullptr; }
    int ShowSlot(int slot);

    void SetNavigation(int backSlot, int nextSlot);
    // Tab labels Tab1.. lead to these pages; the page's own tab is highlighted.
    void SetTabs(std::initializer_list<int> targets);

    // A record page: its fields edit the record its selector chose (record() tells
    // which, choose() takes another). What is typed and not stored is marked in the
    // title; Return stores it; a move of the selector (MoveToRecord) stores it first
    // and loads the other record after, and leaving the page stores it, as ever:
    // nothing is asked and nothing dropped.
    void KeepRecordFields(QList<QWidget *> fields, std::function<int()> record, std::function<void(int)> choose);
    void MoveToRecord(int record);
    // The controls of the page's image fields (its value labels left out).
    QList<QWidget *> FieldControls() const;

    void LoadFields(const uint8_t *record, std::span<const pages::Field> fields);
    void StoreFields(uint8_t *record, std::span<const pages::Field> fields);
    // Edit boxes that take digits only, up to maxDigits.
    void LimitToDigits(int id, int maxDigits);

    // Value labels: tapping one selects it, and the scroll bar then edits it.
    void SetScrollBar(int id) { m_scrollId = id; }
    void AddValueLabel(int id, int minValue, int maxValue);
    void SelectValueLabel(int id);
    void EndValueSelection();
    void SetLabelValue(int id, int value);
    // A scroll moved the selected label's value; by default the label shows it.
    virtual void OnValueScrolled(int labelId, int value);

    // Labels that react to a tap (value labels, tabs, choices).
    void MakeTappable(int id);
    virtual void OnTap(int id);
    void SetHighlighted(int id, bool on);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Range {
        int minValue, maxValue;
    };
    void syncScrollBar();
    QScrollBar *scrollBar() const;
    void loadNow(int reason);

    CPocketprogApp &m_app;
    const int m_slot;
    // The image as the page was loaded, and the copy Load and Store work on.
    std::unique_ptr<uint8_t[]> m_loaded;
    std::unique_ptr<uint8_t[]> m_work;
    bool m_onCopy = false;
    int m_backSlot = -1;
    int m_nextSlot = -1;
    QMap<int, int> m_tabs; // tab label id -> slot
    int m_scrollId = 0;
    int m_selected = 0;
    QMap<int, Range> m_values;
    QList<int> m_tappable;
    std::unique_ptr<platform::EntryFields> m_recordFields;
    std::function<int()> m_record;
    int m_loadReason = 1;
};

} // namespace handheld
