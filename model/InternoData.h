#pragma once
// The programming of one extension: name, class, lines, diversions,
// do-not-disturb, supplementary parameters, groups, alarm clock and secondary
// password, each a parameter item, plus whether the extension exists.
#include "model/SectionData.h"

class CInternoData
{
public:
    static constexpr int kItems = 17;

    CInternoData();
    CInternoData(const CInternoData &other);
    CInternoData &operator=(const CInternoData &other);

    void Setup(const QString &defaultIndex, const QString &index, const QString &nameCode,
               const QString &noteCode);
    int GetItemCount() const { return m_itemCount; }
    // Appends item k (0 to 16) when the extension was set up.
    void RegisterItem(ProgParamList &list, int k);

    CProgParamIndexed GetName() const { return m_name; }
    bool SetName(const QString &value);
    CProgParamIndexed GetSecondaryPassword() const { return m_secondaryPassword; }
    bool SetSecondaryPassword(const QString &value);
    bool InitSecondaryPassword(const QString &value);
    CProgParamIndexed GetClass() const { return m_class; }
    bool SetClass(const QString &value);
    CProgParamIndexed GetIncomingLines() const { return m_incomingLines; }
    bool SetIncomingLines(const QString &value);
    CProgParamIndexed GetOutgoingLines() const { return m_outgoingLines; }
    bool SetOutgoingLines(const QString &value);
    CProgParamIndexed GetPickupForAbsent() const { return m_pickupForAbsent; }
    bool SetPickupForAbsent(const QString &value);
    CProgParamIndexed GetSupplementaryParams() const { return m_supplementary; }
    bool SetSupplementaryParams(const QString &value);
    CProgParamIndexed GetDndActive() const { return m_dndActive; }
    bool SetDndActive(bool value);
    CProgParamIndexed GetDndSetting() const { return m_dndSetting; }
    bool SetDndSetting(const QString &value);
    CProgParamIndexed GetGroups() const { return m_groups; }
    bool SetGroups(const QString &value);
    CProgParamIndexed GetExternalDivert() const { return m_externalDivert; }
    bool SetExternalDivert(const QString &value);
    CProgParamIndexed GetExternalDivertNumber() const { return m_externalDivertNumber; }
    bool SetExternalDivertNumber(const QString &value);
    CProgParamValue GetExternalDivertNote() const { return m_externalDivertNote; }
    bool SetExternalDivertNote(const QString &value);

    // Diversion targets: the display number of one of the extensions is stored
    // as its numbering-plan reference (value is rewritten to it). True when the
    // target is empty or an extension; false, with nothing changed, otherwise.
    CProgParamPncIndexed GetDivertImmediate() { return divertGetter(m_divertImmediate); }
    bool SetDivertImmediate(QString &value) { return divertSetter(m_divertImmediate, value); }
    CProgParamPncIndexed GetDivertTimed() { return divertGetter(m_divertTimed); }
    bool SetDivertTimed(QString &value) { return divertSetter(m_divertTimed, value); }
    CProgParamPncIndexed GetDivertBusy() { return divertGetter(m_divertBusy); }
    bool SetDivertBusy(QString &value) { return divertSetter(m_divertBusy, value); }

    // A stored "9999" (no alarm) is emptied in the item first.
    CGeneralParam GetAlarmClock();
    void SetAlarmClock(const QString &value);

    int IsPresent() const { return m_present; }
    void SetPresent(int present) { m_present = present; }
    void SetDefaults();
    void SetAllModified(bool modified);
    int CopyValuesFrom(CInternoData source);

private:
    CProgParamPncIndexed divertGetter(CProgParamPncIndexed &item);
    bool divertSetter(CProgParamPncIndexed &item, QString &value);
    CProgParam *item(int k);

    CProgParamPncIndexed m_work;
    int m_itemCount = 0;
    CProgParamIndexed m_name;
    CProgParamValue m_externalDivertNote;
    CGeneralParam m_alarmClock;
    CProgParamIndexed m_groups;
    CProgParamIndexed m_externalDivert;
    CProgParamIndexed m_externalDivertNumber;
    CProgParamIndexed m_dndSetting;
    CProgParamIndexed m_dndActive;
    CProgParamIndexed m_supplementary;
    CProgParamIndexed m_class;
    CProgParamIndexed m_incomingLines;
    CProgParamIndexed m_outgoingLines;
    CProgParamIndexed m_pickupForAbsent;
    CProgParamIndexed m_secondaryPassword;
    CProgParamPncIndexed m_divertTimed;
    CProgParamPncIndexed m_divertBusy;
    CProgParamPncIndexed m_divertImmediate;
    int m_present = 1;
};
