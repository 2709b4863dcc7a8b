#pragma once
// Section objects of the configuration: intercom interface, providers, classes
// of service and system phone book. Each owns its items, validates what editors
// set, copies itself whole and registers its items with the model.
#include "model/ProgParam.h"

#include <QString>
#include <vector>

using ProgParamList = std::vector<CProgParam *>;

// Section bits every item carries.
namespace section {
constexpr quint32 PhoneBook = 0x1;
constexpr quint32 Emergency = 0x4;
constexpr quint32 Telemanagement = 0x8;
constexpr quint32 Providers = 0x10;
constexpr quint32 EnabledPrefixes = 0x20;
constexpr quint32 Services = 0x40;
constexpr quint32 Hardware = 0x100;
constexpr quint32 Intercom = 0x200;
constexpr quint32 Classes = 0x400;
constexpr quint32 General = 0x800;
constexpr quint32 Extensions = 0x1000;
constexpr quint32 Line1 = 0x2000;
constexpr quint32 Line2 = 0x4000;
constexpr quint32 Line3 = 0x8000;
constexpr quint32 Line1BlackList = 0x10000;
constexpr quint32 Line2BlackList = 0x20000;
constexpr quint32 Line3BlackList = 0x40000;
constexpr quint32 GeneralBlackList = 0x800000;
constexpr quint32 RelayRemote = 0x1000000;
constexpr quint32 FaxNumbers = 0x2000000;
constexpr quint32 RelayActivation = 0x4000000;
constexpr quint32 Responder = 0x8000000;
constexpr quint32 ResponderBands = 0x10000000;
constexpr quint32 ResponderMessages = 0x20000000;
constexpr quint32 ResponderRouting = 0x40000000;
constexpr quint32 IntercomCodes = 0x80000000;
constexpr quint32 All = 0xFFFFFFFF;
} // namespace section

// Stores a valid text into an item: marks it modified only when it changes.
bool StoreItemText(CProgParam &item, const QString &value);

class CCitofonoData
{
public:
    CCitofonoData();
    CCitofonoData(const CCitofonoData &other);
    CCitofonoData &operator=(const CCitofonoData &other);

    CProgParamValue GetCallDuration() const { return m_callDuration; }
    // The leading integer must be 0 to 60; value is rewritten to it.
    bool SetCallDuration(QString &value);
    CProgParamValue GetFollowMeEnable() const { return m_followMeEnable; }
    bool SetFollowMeEnable(const QString &value);
    CProgParamValue GetFollowMeNumber() const { return m_followMeNumber; }
    bool SetFollowMeNumber(const QString &value);
    CProgParamValue GetFollowMeRing() const { return m_followMeRing; }
    bool SetFollowMeRing(quint8 value);
    CProgParamValue GetFollowMeNote() const { return m_followMeNote; }
    bool SetFollowMeNote(const QString &value);
    // Selector 1: relay 1; any other: relay 4. Values "1" to "3".
    CProgParamValue GetRelayMode(quint8 selector) const;
    bool SetRelayMode(const QString &value, quint8 selector);
    // Timers of relays 2 to 4, index 0 to 2.
    CProgParamValue GetRelayTimer(int index) const;
    bool SetRelayTimer(const QString &value, int index);

    int IsPresent() const { return m_present; }
    void SetPresent(int present) { m_present = present; }
    void SetDefaults();
    void SetAllModified(bool modified);
    void RegisterItems(ProgParamList &list);

private:
    int m_present = 1;
    CProgParamValue m_followMeNote;
    CProgParamValue m_relayTimers[3];
    CProgParamValue m_relay1Mode;
    CProgParamValue m_relay4Mode;
    CProgParamValue m_callDuration;
    CProgParamValue m_followMeEnable;
    CProgParamValue m_followMeNumber;
    CProgParamValue m_followMeRing;
};

class CGestoriData
{
public:
    static constexpr int kProviders = 6;
    static constexpr int kPrefixes = 10;

    CGestoriData();
    CGestoriData(const CGestoriData &other) = default;
    CGestoriData &operator=(const CGestoriData &other);

    // Providers 0 to 5, prefixes 0 to 9; out-of-range positions give an empty
    // item and are refused by the setters.
    CProgParamValue GetProvider(int provider) const;
    // A value of exactly one character is refused.
    bool SetProvider(const QString &value, int provider);
    CProgParamValue GetPrefix(int provider, int prefix) const;
    // At most 4 characters.
    bool SetPrefix(const QString &value, int provider, int prefix);

    void SetDefaults();
    void SetAllModified(bool modified);
    void RegisterItems(ProgParamList &list);

private:
    CProgParamValue m_providers[kProviders];
    CProgParamValue m_prefixes[kProviders][kPrefixes];
};

class CClassiData
{
public:
    static constexpr int kClasses = 9;

    CClassiData();
    CClassiData(const CClassiData &other) = default;
    CClassiData &operator=(const CClassiData &other);

    CProgParamValue GetClassFlags(int cls) const;
    // Exactly 12 characters "0"/"1".
    bool SetClassFlags(const QString &value, int cls);
    CProgParamValue GetIntercomClassFlags(int cls) const;
    // Exactly 6 characters "0"/"1".
    bool SetIntercomClassFlags(const QString &value, int cls);

    void SetDefaults();
    void SetAllModified(bool modified);
    void RegisterItems(ProgParamList &list);

private:
    CProgParamValue m_classes[kClasses];
    CProgParamValue m_intercomClasses[kClasses];
};

struct RubricaEntry {
    CProgParamValue number;
    CProgParamValue note;
};

class CRubricaData
{
public:
    CRubricaData(int count, int firstNumber);
    CRubricaData(const CRubricaData &other);
    CRubricaData &operator=(const CRubricaData &other);

    // -1 when the section has no entries.
    int GetCount() const { return m_entries.empty() ? -1 : int(m_entries.size()); }
    int GetFirstNumber() const { return m_firstNumber; }
    int GetEntry(int index, RubricaEntry &out) const;
    // Copies number and note of in into the entry whose number item has code.
    int SetEntryByCode(const QString &code, RubricaEntry &in);
    // Empties every number and note as factory values.
    void Clear();
    void SetAllModified(bool modified);
    void RegisterItems(ProgParamList &list);

    // View options of the phone book editor.
    int searchInitialPart = 1;
    int showAllNumbers = 1;

private:
    int m_firstNumber = 0;
    std::vector<RubricaEntry> m_entries;
};
