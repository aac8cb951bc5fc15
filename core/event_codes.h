#pragma once

#include <QString>
#include <QtGlobal>

// Every event and error of the gateway is numbered; log lines, device status
// and the engine's status sentences carry the bare number and look its text
// up here. Ranges: 1-6 desktop program, 101-104 service, 201-211 engine,
// 301-306 and 1301-1302 TCP service, 400-411 modem connection, 1000 engine
// stopped unexpectedly, 1450-1451 link parameters, 2000-2015 database,
// 2100-2503 one table each (x00 open, x01 insert, x02 delete, x03 update,
// x10 record updated), 4000-4201 modem and SIM checks.
using EventCode = qint32;

// Codes 0 to 4999 have a slot; most are empty.
inline constexpr EventCode kEventCodeSlots = 5000;

// One name for every code; code uses the names, never the numbers. Codes
// without a text (205, 209, 210, 211, 411, 2015) still name their log lines.
// The desktop program.
inline constexpr EventCode kEventGuiExecuted = 1;
inline constexpr EventCode kEventGuiClosed = 2;
inline constexpr EventCode kEventGuiConnectingDatabase = 3;
inline constexpr EventCode kEventGuiDisconnectingDatabase = 4;
inline constexpr EventCode kEventGuiStartingEngine = 5;
inline constexpr EventCode kEventGuiStoppingEngine = 6;
// The daemon.
inline constexpr EventCode kEventServiceStarting = 101;
inline constexpr EventCode kEventServiceStarted = 102;
inline constexpr EventCode kEventServiceStopping = 103;
inline constexpr EventCode kEventServiceStopped = 104;
// The engine.
inline constexpr EventCode kEventEngineStarting = 201;
inline constexpr EventCode kEventEngineStarted = 202;
inline constexpr EventCode kEventEngineStopping = 203;
inline constexpr EventCode kEventEngineStopped = 204;
inline constexpr EventCode kEventTasksBehind = 205;
inline constexpr EventCode kEventEngineConnectingDatabase = 206;
inline constexpr EventCode kEventEngineConnectedDatabase = 207;
inline constexpr EventCode kEventEngineDisconnectedDatabase = 208;
inline constexpr EventCode kEventDeviceCommandIgnored = 209;
// A pass of the engine thread (its device step included) broke off with an
// error; logged once per cause, and once more when the passes go through.
inline constexpr EventCode kEventEnginePassFailed = 210;
// A task thread (a timer task's, the event tasks') broke off with an error;
// once per cause, and once more when the task runs through again.
inline constexpr EventCode kEventTaskThreadFailed = 211;
// The TCP service.
inline constexpr EventCode kEventTcpStarting = 301;
inline constexpr EventCode kEventTcpStarted = 302;
inline constexpr EventCode kEventTcpStopping = 303;
inline constexpr EventCode kEventTcpStopped = 304;
inline constexpr EventCode kEventTcpPausing = 305;
inline constexpr EventCode kEventTcpPaused = 306;
// The modem connection.
inline constexpr EventCode kEventDeviceConnecting = 400;
inline constexpr EventCode kEventDeviceConnected = 401;
inline constexpr EventCode kEventDeviceDisconnecting = 402;
inline constexpr EventCode kEventDeviceDisconnected = 403;
inline constexpr EventCode kEventDeviceDisconnectedNotResponding = 404;
inline constexpr EventCode kEventDeviceDisconnectedPortFailed = 405;
inline constexpr EventCode kEventATCommandReceived = 410;
// A device supervisor's pass, or the modem search's, broke off with an
// error; once per cause, and once more when its passes go through.
inline constexpr EventCode kEventDeviceSupervisionFailed = 411;
// The engine ended without being asked.
inline constexpr EventCode kEventEngineStoppedUnexpectedly = 1000;
// The TCP service failing.
inline constexpr EventCode kEventTcpCannotStart = 1301;
inline constexpr EventCode kEventTcpError = 1302;
// Link parameters.
inline constexpr EventCode kEventInvalidPort = 1450;
inline constexpr EventCode kEventInvalidPassword = 1451;
// The database.
inline constexpr EventCode kEventDatabaseUnknownError = 2000;
inline constexpr EventCode kEventDatabaseConnectFailed = 2001;
inline constexpr EventCode kEventDatabaseNoRight = 2002;
inline constexpr EventCode kEventDatabaseOpenFailed = 2003;
inline constexpr EventCode kEventDatabaseInsertFailed = 2004;
inline constexpr EventCode kEventDatabaseDeleteFailed = 2005;
inline constexpr EventCode kEventDatabaseUpdateFailed = 2006;
inline constexpr EventCode kEventDatabaseRequeryFailed = 2007;
inline constexpr EventCode kEventDatabaseDuplicateKey = 2008;
inline constexpr EventCode kEventDatabaseNullKey = 2009;
inline constexpr EventCode kEventDatabaseInvalidValue = 2010;
inline constexpr EventCode kEventDatabaseOpenRecordFailed = 2011;
inline constexpr EventCode kEventDatabaseDeleteRecordFailed = 2012;
inline constexpr EventCode kEventDatabaseQueryFailed = 2013;
inline constexpr EventCode kEventDatabaseUniqueConstraint = 2014;
// An optional addition to the schema (an index that only speeds searches
// up, ENGINECLAIM) could not be made; the gateway works without it.
inline constexpr EventCode kEventSchemaAdditionSkipped = 2015;
// One table each: x00 open, x01 insert, x02 delete, x03 update, x10 record updated.
inline constexpr EventCode kEventContactGroupOpenFailed = 2100;
inline constexpr EventCode kEventContactGroupInsertFailed = 2101;
inline constexpr EventCode kEventContactGroupDeleteFailed = 2102;
inline constexpr EventCode kEventContactGroupUpdateFailed = 2103;
inline constexpr EventCode kEventContactGroupRecordUpdated = 2110;
inline constexpr EventCode kEventContactGroupMemberOpenFailed = 2150;
inline constexpr EventCode kEventContactGroupMemberInsertFailed = 2151;
inline constexpr EventCode kEventContactGroupMemberDeleteFailed = 2152;
inline constexpr EventCode kEventContactGroupMemberRecordUpdated = 2160;
inline constexpr EventCode kEventOutboxMasterOpenFailed = 2200;
inline constexpr EventCode kEventOutboxMasterInsertFailed = 2201;
inline constexpr EventCode kEventOutboxMasterDeleteFailed = 2202;
inline constexpr EventCode kEventOutboxMasterUpdateFailed = 2203;
inline constexpr EventCode kEventSendingQueryFailed = 2204;
inline constexpr EventCode kEventOutboxMasterRecordUpdated = 2210;
inline constexpr EventCode kEventOutboxRecipientOpenFailed = 2250;
inline constexpr EventCode kEventOutboxRecipientInsertFailed = 2251;
inline constexpr EventCode kEventOutboxRecipientDeleteFailed = 2252;
inline constexpr EventCode kEventOutboxRecipientRecordUpdated = 2260;
inline constexpr EventCode kEventOutboxLogOpenFailed = 2300;
inline constexpr EventCode kEventOutboxLogInsertFailed = 2301;
inline constexpr EventCode kEventOutboxLogDeleteFailed = 2302;
inline constexpr EventCode kEventOutboxLogUpdateFailed = 2303;
inline constexpr EventCode kEventOutboxLogRecordUpdated = 2310;
inline constexpr EventCode kEventPhonebookOpenFailed = 2350;
inline constexpr EventCode kEventPhonebookInsertFailed = 2351;
inline constexpr EventCode kEventPhonebookDeleteFailed = 2352;
inline constexpr EventCode kEventPhonebookUpdateFailed = 2353;
inline constexpr EventCode kEventPhonebookRecordUpdated = 2360;
inline constexpr EventCode kEventInboxOpenFailed = 2400;
inline constexpr EventCode kEventInboxInsertFailed = 2401;
inline constexpr EventCode kEventInboxDeleteFailed = 2402;
inline constexpr EventCode kEventInboxUpdateFailed = 2403;
inline constexpr EventCode kEventInboxRecordUpdated = 2410;
inline constexpr EventCode kEventSmsServiceOpenFailed = 2450;
inline constexpr EventCode kEventSmsServiceInsertFailed = 2451;
inline constexpr EventCode kEventSmsServiceDeleteFailed = 2452;
inline constexpr EventCode kEventSmsServiceUpdateFailed = 2453;
inline constexpr EventCode kEventSmsServiceRecordUpdated = 2460;
inline constexpr EventCode kEventTaskGroupOpenFailed = 2500;
inline constexpr EventCode kEventTaskGroupInsertFailed = 2501;
inline constexpr EventCode kEventTaskGroupDeleteFailed = 2502;
inline constexpr EventCode kEventTaskGroupUpdateFailed = 2503;
// Modem and SIM checks.
inline constexpr EventCode kEventDeviceNotFound = 4000;
inline constexpr EventCode kEventDeviceNotResponding = 4001;
inline constexpr EventCode kEventNoPduSend = 4050;
inline constexpr EventCode kEventNoPduRead = 4051;
inline constexpr EventCode kEventNoSmsMemory = 4052;
inline constexpr EventCode kEventNoPhonebookMemory = 4053;
inline constexpr EventCode kEventNoStatusReport = 4054;
inline constexpr EventCode kEventNoServiceCentre = 4057;
inline constexpr EventCode kEventDeviceBusy = 4058;
inline constexpr EventCode kEventCmsError = 4098;
inline constexpr EventCode kEventCmeError = 4099;
inline constexpr EventCode kEventSimPinPukLocked = 4101;
inline constexpr EventCode kEventSimPinLocked = 4102;
inline constexpr EventCode kEventSimPukLocked = 4103;
inline constexpr EventCode kEventNoNetwork = 4151;
inline constexpr EventCode kEventSimCardError = 4200;
inline constexpr EventCode kEventNotRegistered = 4201;

// AT trace records carry this code; it has no text.
inline constexpr EventCode kEventCodeATTrace = 4300;

// The text of the code's slot; empty for a slot without text and for any code
// outside 0..4999. The wording (typos included) is what users read in the log
// file, so it must not be "corrected".
QString EventCodeText(EventCode code);
