/*
 * Gives the numbers by which page code and the field tables refer to controls, grouped in a
 * namespace per page. An id identifies a control only within its page: 1320 starts the run of many
 * pages, and 1008 is Write on the session page but Read on the clock page. The shared navigation
 * ids lie between 1300 and 1320, a range the pages' own ids keep out of. Where a name marks the
 * first of a row of controls, code adds an index to it, so such a row must stay consecutive and
 * its ids free of other uses.
 */
#pragma once
// Control ids of the handheld's pages, as their layouts under resources/Pocketprog/
// carry them ("ctrlId"). Ids below 1300 are the pages' own resource ids; the others
// are given here, page by page.
namespace ids {

// On every page that has them.
constexpr int Back = 1301; // "<--"
constexpr int Next = 1302; // "-->"
// Tab labels can be reached as Tab1 plus the position in the group, as long as these three stay
// consecutive.
constexpr int Tab1 = 1311; // tab labels of a group of pages, in group order
constexpr int Tab2 = 1312;
constexpr int Tab3 = 1313;

namespace login {
constexpr int Title = 1002, Subtitle = 1003, Password = 1012, Connect = 1006, Quit = 1005, Icon = 1320;
}
namespace session {
constexpr int Exit = 1007, Disconnect = 1020, Read = 1021, Write = 1008, Reset = 1009;
constexpr int All = 1013, System = 1014, Lines = 1015, Extensions = 1016, Doorphone = 1022,
              Classes = 1018, Lists = 1019;
constexpr int ResetKind = 1227, Release = 1229, Status = 1228, Sending = 1239, Waiting = 1238;
}
namespace file {
constexpr int Action = 1023, Name = 1024, List = 1025;
}
namespace hardware {
// The field table adds 0 to 11 to this id, which ends just below Line01; one more extension would
// run into the lines.
constexpr int Extension01 = 1320; // .. 1331 for extensions 41..52
constexpr int Line01 = 1332;      // .. 1334
constexpr int Door = 1335;
}
namespace codes {
// Password and GeneralCall have no entry in the codes field table, so loading and storing through
// that table passes them by.
constexpr int Password = 1320, District = 1321, Internat = 1322, EngageLine = 1323, GeneralCall = 1324;
}
namespace times {
constexpr int Parking = 1320, Disa1 = 1321, Disa2 = 1322, ExternalCall = 1323, FlashKey = 1324,
              Summer = 1325, Scroll = 1040;
}
namespace services {
constexpr int Operator = 1320, AnswerMachine = 1321, FaxModem = 1322, Info = 1323, Pe1 = 1324,
              Pe2 = 1325, Pe3 = 1326, OperatorOn = 1327, InfoOn = 1328;
}
namespace classes {
constexpr int Number = 1062, Scroll = 1063;
constexpr int InDiverted = 1320, InDisa = 1321, InGeneral = 1322;
constexpr int AllLoc = 1323, AllNat = 1324, AllInt = 1325, AllPro = 1326, AllMob = 1327;
constexpr int TableLoc = 1328, TableNat = 1329, TableInt = 1330, TablePro = 1331;
constexpr int Audio1 = 1332, Audio2 = 1333, Audio3 = 1334, Ringer1 = 1335, Ringer2 = 1336, Ringer3 = 1337;
}
namespace linefn {
constexpr int Music = 1320, DivertLine = 1321, DivertNumber = 1322, AnswerLine = 1323,
              AnswerNumber = 1324, HotLine = 1325;
}
namespace night {
constexpr int Activation = 1320, Day = 1321, Night = 1322, ShortCode = 1323, MonFri = 1324, SatSun = 1325;
// The index runs in step with the record: FirstTime + n is byte 26 + n of the system block, so
// 1329 is the minute in byte 29.
constexpr int FirstTime = 1326; // .. 1333: Mon/Fri enable hour, minute, disable hour, minute; Sat/Sun the same
constexpr int Scroll = 1078;
}
namespace numlists {
constexpr int Select = 1079, Name = 1083, Number = 1084, On = 1330;
// The ten boxes end right before On, which leaves no free id between them.
constexpr int Box0 = 1320; // .. 1329
}
namespace relay {
constexpr int Relay1 = 1086, Relay2 = 1087, Relay3 = 1088, Relay4 = 1089, Test = 1090;
}
namespace lines {
constexpr int Number = 1118, Scroll = 1119, Presence = 1231;
constexpr int Enabled = 1320, Mode = 1321, Lcr = 1322, DisaDay = 1323, DisaNight = 1324, DisaSatSun = 1325,
              FaxDay = 1326, FaxNight = 1327, FaxSatSun = 1328, MsgFax = 1329;
}
namespace linesdisa {
constexpr int Number = 1123;
constexpr int DayFirst = 1320, DaySecond = 1321, NightFirst = 1322, NightSecond = 1323, SatSunFirst = 1324,
              SatSunSecond = 1325, JollyFirst = 1326, JollySecond = 1327, Rings = 1328, Jolly = 1329;
}
namespace linesblack {
constexpr int Number = 1207;
constexpr int Box0 = 1320; // .. 1329
}
namespace ext {
constexpr int Number = 1208, Scroll = 1209, Presence = 1232;
constexpr int Password = 1320, Name = 1321, Type = 1322, Clearing = 1323, Flash = 1324, EngageNow = 1325,
              Warning = 1326, Include = 1327, DayRinger = 1328, NightRinger = 1329;
}
namespace join {
constexpr int Number = 1218;
// Each name covers three ids: inbound 1320 to 1322, outbound 1323 to 1325, pickup 1326 to 1328.
constexpr int Inbound1 = 1320, Outbound1 = 1323, Pickup1 = 1326; // lines 1..3 each
constexpr int GroupAll = 1329, Group1 = 1330;                    // groups 1..7: 1330..1336
constexpr int Black0 = 1337;                                     // .. 1346
constexpr int TelDay = 1347, TelNight = 1348, DoorDay = 1349, DoorNight = 1350;
}
namespace divert {
constexpr int Number = 1225, Now = 1320, Busy = 1321, Time = 1322, ExternalLine = 1323, ExternalNumber = 1324;
}
namespace functions {
constexpr int Number = 1224, Scroll = 1212;
// DndLine1 and DndBell1 are the first of three ids each, 1322 to 1324 and 1325 to 1327; the gaps
// in the numbering are in use.
constexpr int Dnd = 1320, DndExtensions = 1321, DndLine1 = 1322, DndBell1 = 1325, Alarm = 1328, Hour = 1329,
              Minutes = 1330;
}
namespace doorphone {
// The scroll bar has the same id as the one on the lines page, so a handler must know which page
// it serves.
constexpr int Presence = 1233, Actuators = 1234, Scroll = 1119;
// The three bells are not in the doorphone field table.
constexpr int Bell1 = 1320, Bell2 = 1321, Bell3 = 1322, Line = 1323, Number = 1324, Waiting = 1325,
              Actuator1 = 1326, Actuator2 = 1327, Actuator3 = 1328, Actuator4 = 1329, CallTime = 1330;
}
namespace clock {
constexpr int Read = 1008, Write = 1009, Date = 1226, Time = 1227;
}

} // namespace ids
