-- Quelvo database schema for SQLite, the embedded default database.
-- The gateway programs never create or alter tables: create the database file
-- once with  sqlite3 /var/lib/quelvo/quelvo.db < schema/sqlite.sql
--
-- Date-times are local wall-clock time stored as TEXT in exactly one format,
-- 'YYYY-MM-DD HH:MM:SS.SSS' (strftime('%Y-%m-%d %H:%M:%f','now','localtime')),
-- so that text order is time order; NULL means "never". Flags are integers
-- 0/1. Ids are GUID texts in braces.

-- Received messages and delivery status reports.
CREATE TABLE INBOX (
    INBOXID        TEXT PRIMARY KEY,
    IMSI           TEXT,
    DEVICECODE     TEXT,
    SMSSTATUS      INTEGER NOT NULL DEFAULT 0,   -- 0 unread, 1 read
    SMSTYPE        INTEGER NOT NULL DEFAULT 0,   -- folder: 0 inbox, 4 deleted, 7 report, 8 deleted report, 17 blocked
    RECEIVEDDATE   TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')),
    PDU            TEXT,
    UDHI           TEXT,
    MESSAGEREF     TEXT,
    SMSC           TEXT,
    SMSCTIMESTAMP  TEXT,
    ANUMBER        TEXT,
    FLASHSMS       INTEGER NOT NULL DEFAULT 0,
    LONGSMS        INTEGER NOT NULL DEFAULT 0,
    SMSMESSAGE     TEXT,
    REQUESTREPLY   INTEGER NOT NULL DEFAULT 0,
    CHARENCODING   INTEGER NOT NULL DEFAULT 0
);
-- Duplicate test: the same PDU already in folder 0 or 7.
CREATE INDEX IX_INBOX_PDU ON INBOX (PDU, SMSTYPE);
-- History by sender, blocked-sender re-typing, long-message part search.
CREATE INDEX IX_INBOX_ANUMBER ON INBOX (ANUMBER);
-- Folder views newest first (their date is the centre time stamp; messages
-- of the same second by their key, as the views order them), and searches
-- over several folders newest first, or by a date range. The message text
-- rides along: a search tests it in the index and reads only the rows that
-- hold its words.
CREATE INDEX IX_INBOX_FOLDER ON INBOX (SMSTYPE, SMSCTIMESTAMP DESC, INBOXID, SMSMESSAGE);
CREATE INDEX IX_INBOX_DATE ON INBOX (SMSCTIMESTAMP);

-- Outgoing messages, one row per message. Applications queue an SMS by
-- inserting one row here (SMSTYPE 1) and its OUTBOXRECIPIENT rows.
CREATE TABLE OUTBOXMASTER (
    OUTBOXID          TEXT PRIMARY KEY,
    SUBJECT           TEXT,
    SMSMESSAGE        TEXT,
    FLASHSMS          INTEGER NOT NULL DEFAULT 0,
    LONGSMS           INTEGER NOT NULL DEFAULT 1,
    CREATEDDATE       TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')),
    SMSTYPE           INTEGER NOT NULL DEFAULT 1,   -- folder: 1 outbox, 2 archive, 3 template, 5 deleted, 6 draft
    CHARENCODING      INTEGER NOT NULL DEFAULT 3,   -- 0 GSM 7-bit, 1 8-bit, 2 UCS2, 3 automatic
    PRIORITY          INTEGER NOT NULL DEFAULT 0,   -- higher first
    MAXRETRY          INTEGER NOT NULL DEFAULT 3,
    DEVICECODE        TEXT,
    SMSSTATUS         INTEGER NOT NULL DEFAULT 0,
    USEVARIABLE       INTEGER NOT NULL DEFAULT 0,
    STATUSREQUEST     INTEGER NOT NULL DEFAULT 0,
    REQUESTREPLY      INTEGER NOT NULL DEFAULT 0,
    VALIDITYPERIOD    INTEGER NOT NULL DEFAULT 169,
    SCHEDULE          TEXT,
    SCHEDULEDSENT     INTEGER NOT NULL DEFAULT 0,
    LASTSENTDATE      TEXT,
    USECUSTOMSMSC     INTEGER NOT NULL DEFAULT 0,
    CUSTOMSMSCNUMBER  TEXT
);
-- Send queue: the due messages of one device in sending order.
CREATE INDEX IX_OUTBOXMASTER_QUEUE ON OUTBOXMASTER
    (SMSTYPE, DEVICECODE, PRIORITY DESC, SCHEDULEDSENT DESC, SCHEDULE, CREATEDDATE);
CREATE INDEX IX_OUTBOXMASTER_FOLDER ON OUTBOXMASTER (SMSTYPE, CREATEDDATE DESC, OUTBOXID, SMSMESSAGE);

-- Recipients of an outgoing message: a number, a contact or a group.
CREATE TABLE OUTBOXRECIPIENT (
    OUTBOXRECIPIENTID  TEXT PRIMARY KEY,
    OUTBOXID           TEXT NOT NULL,
    COPY               INTEGER NOT NULL DEFAULT 1,
    RECIPIENT          TEXT,
    RECIPIENTTYPE      INTEGER NOT NULL DEFAULT 0   -- 0 number, 1 CONTACTID, 2 CONTACTGROUPID
);
-- Recipients of a message, and the send queue's per-kind branches (numbers,
-- contacts, groups): each finds only its own kind of row per message.
CREATE INDEX IX_OUTBOXRECIPIENT_OUTBOXID ON OUTBOXRECIPIENT (OUTBOXID, RECIPIENTTYPE);

-- Send log: one row per recipient and destination (a group gives one per member).
CREATE TABLE OUTBOXLOG (
    OUTBOXRECIPIENTID  TEXT NOT NULL,
    CONTACTID          TEXT,
    SENT               INTEGER NOT NULL DEFAULT 0,
    RETRY              INTEGER NOT NULL DEFAULT 0,
    BNUMBER            TEXT,
    SMSMESSAGE         TEXT,
    CREATEDDATE        TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')),
    MODIFIEDDATE       TEXT,
    DELIVERYREPORT     INTEGER NOT NULL DEFAULT -1,
    MESSAGEREF         TEXT,
    LASTERROR          TEXT,   -- why the last try failed, or why it cannot be sent; NULL when none did
    CONSTRAINT UQ_OUTBOXLOG_DESTINATION UNIQUE (OUTBOXRECIPIENTID, CONTACTID)
);
CREATE INDEX IX_OUTBOXLOG_MESSAGEREF ON OUTBOXLOG (MESSAGEREF);

-- Parts of long messages that the network accepted, one row per part of the
-- copy being sent, written as the modem answers each part. A send cut off
-- after some parts goes on after them under the same concatenation
-- reference, so the handset joins them and holds no part twice. Part 0 is
-- the reference drawn for the copy before its first part went out, so a
-- send cut off before any answer goes out again under it.
CREATE TABLE OUTBOXPART (
    OUTBOXRECIPIENTID  TEXT NOT NULL,
    CONTACTID          TEXT NOT NULL,            -- the destination, as in OUTBOXLOG
    COPYNUMBER         INTEGER NOT NULL,         -- 1 for the first copy
    PARTNUMBER         INTEGER NOT NULL,         -- 1 for the first part, 0 the drawn reference
    PARTCOUNT          INTEGER NOT NULL,
    CONCATREF          INTEGER NOT NULL,         -- reference of the concatenation header
    MESSAGEREF         TEXT,                     -- the network's reference of this part
    SENTDATE           TEXT,
    CONSTRAINT PK_OUTBOXPART PRIMARY KEY (OUTBOXRECIPIENTID, CONTACTID, COPYNUMBER, PARTNUMBER)
);

CREATE TABLE PHONEBOOK (
    CONTACTID      TEXT PRIMARY KEY,
    CONTACTNAME    TEXT,
    MOBILENUMBER   TEXT,
    FIRSTNAME      TEXT,
    LASTNAME       TEXT,
    TITLE          TEXT,
    ORGANIZATION   TEXT,
    EMAIL          TEXT,
    STREETADDRESS  TEXT,
    CITY           TEXT,
    ZIPCODE        TEXT,
    COUNTRY        TEXT,
    FIELD1         TEXT,
    FIELD2         TEXT,
    FIELD3         TEXT,
    FIELD4         TEXT,
    FIELD5         TEXT
);
CREATE INDEX IX_PHONEBOOK_MOBILENUMBER ON PHONEBOOK (MOBILENUMBER);
CREATE INDEX IX_PHONEBOOK_CONTACTNAME ON PHONEBOOK (CONTACTNAME);

CREATE TABLE CONTACTGROUP (
    CONTACTGROUPID  TEXT PRIMARY KEY,
    CONTACTNAME     TEXT NOT NULL,
    MOBILENUMBER    TEXT,
    EMAIL           TEXT,
    STREETADDRESS   TEXT,
    CITY            TEXT,
    ZIPCODE         TEXT,
    COUNTRY         TEXT,
    CONSTRAINT UQ_CONTACTGROUP_NAME UNIQUE (CONTACTNAME)
);

CREATE TABLE CONTACTGROUPMEMBER (
    CONTACTGROUPID  TEXT NOT NULL,
    CONTACTID       TEXT NOT NULL,
    CONSTRAINT PK_CONTACTGROUPMEMBER PRIMARY KEY (CONTACTGROUPID, CONTACTID)
);
CREATE INDEX IX_CONTACTGROUPMEMBER_CONTACTID ON CONTACTGROUPMEMBER (CONTACTID);

-- Configured GSM devices. PREDEFLISTPHONEBOOKMEMORYTYPE holds the row id
-- (a GUID text) by which the engine lists and loads devices.
CREATE TABLE SMSSERVICE (
    DEVICECODE                    TEXT PRIMARY KEY,
    PORTNAME                      TEXT,
    AUTOCONNECTMODE               INTEGER,
    BAUDRATE                      INTEGER,
    CONTROLDTR                    INTEGER,
    CONTROLRTS                    INTEGER,
    OUTCTSFLOW                    INTEGER,
    OUTDSRFLOW                    INTEGER,
    DSRSENSITIVITY                INTEGER,
    TXCONTINUEONOFF               INTEGER,
    XONXOFFIN                     INTEGER,
    XONXOFFOUT                    INTEGER,
    LOADINBOX                     INTEGER,
    ENABLESMSSEND                 INTEGER,
    EXTRAINITIALIZATIONCOMMAND    TEXT,
    STORELOADEDINBOXONDB          INTEGER,
    USEPREDEFSMSMEMORYTYPE        INTEGER,
    PREDEFLISTSMSMEMORYTYPE       TEXT,
    USEPREDEFPHONEBOOKMEMORYTYPE  INTEGER,
    PREDEFLISTPHONEBOOKMEMORYTYPE TEXT,
    MESSAGESIGNATURE              TEXT
);
CREATE INDEX IX_SMSSERVICE_ROWID ON SMSSERVICE (PREDEFLISTPHONEBOOKMEMORYTYPE);

-- Named SMS profiles.
CREATE TABLE SMSPROFILE (
    SMSPROFILEID      TEXT PRIMARY KEY,
    SMSPROFILENAME    TEXT,
    CUSTOMSMSCNUMBER  TEXT,
    FLASHSMS          INTEGER,
    LONGSMS           INTEGER,
    MAXRETRY          INTEGER,
    PRIORITY          INTEGER,
    REQUESTREPLY      INTEGER,
    CHARENCODING      INTEGER,
    STATUSREQUEST     INTEGER,
    USECUSTOMSMSC     INTEGER,
    USEVARIABLE       INTEGER,
    VALIDITYPERIOD    INTEGER
);
CREATE INDEX IX_SMSPROFILE_NAME ON SMSPROFILE (SMSPROFILENAME);

-- SMS tasks. INTERVAL is a span in days (fractions allowed).
CREATE TABLE TASK (
    TASKID                       TEXT PRIMARY KEY,
    CYCLETOLERANCE               INTEGER,
    CYCLETOLERANCEMODE           INTEGER,
    DBTASKCOMMANDTIMEOUT         INTEGER,
    DBTASKCONNECTIONSTRING       TEXT,
    DBTASKCONNECTIONTIMEOUT      INTEGER,
    DBTASKSQLSCRIPT              TEXT,
    DBTASKUSESERVERDBCONNECTION  INTEGER,
    ENABLEDBTASK                 INTEGER,
    ENABLESMSTASK                INTEGER,
    INTERVAL                     REAL,
    ISLASTEXECMISSED             INTEGER,
    KEYWORDFILTER                TEXT,
    KEYWORDFILTERTYPE            INTEGER,
    LASTEXEC                     TEXT,
    LASTEXECCYCLE                TEXT,
    NEXTEXECCYCLE                TEXT,
    REPLYTOSENDER                INTEGER,
    SMSCOMMANDTIMEOUT            INTEGER,
    SMSCONNECTIONSTRING          TEXT,
    SMSCONNECTIONTIMEOUT         INTEGER,
    SMSDEVICECODE                TEXT,
    SMSDEVICEREPLYMODE           INTEGER,
    SMSMESSAGETABLEFIELDNAME     TEXT,
    SMSMESSAGEPLAINTEXT          TEXT,
    SMSMESSAGESQLSCRIPT          TEXT,
    SMSMESSAGETYPE               INTEGER,
    SMSPROFILEID                 TEXT,
    SMSSENDCOPY                  INTEGER,
    SMSUSEDEFAULTDBCONNECTION    INTEGER,
    SMSUSEDEFAULTPROFILE         INTEGER,
    TASKENABLED                  INTEGER,
    TASKMODE                     INTEGER,
    TASKNAME                     TEXT,
    USEDEVICEBLACKLIST           INTEGER,
    USEDEVICEWHITELIST           INTEGER,
    USERECIPIENTLIST             INTEGER,
    USESENDERBLACKLIST           INTEGER,
    USESENDERWHITELIST           INTEGER
);
CREATE INDEX IX_TASK_MODE ON TASK (TASKMODE, TASKENABLED);
-- The task log refers to tasks by name, so names are unique without regard
-- to case (the gateway also compares them itself, for letters beyond ASCII).
CREATE UNIQUE INDEX UX_TASK_TASKNAME ON TASK (lower(TASKNAME));

CREATE TABLE TASKRECIPIENTLIST (
    TASKRECIPIENTLISTID  TEXT PRIMARY KEY,
    TASKID               TEXT NOT NULL,
    RECIPIENTTYPE        INTEGER NOT NULL DEFAULT 0,
    RECIPIENT            TEXT,
    COPY                 INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IX_TASKRECIPIENTLIST_TASKID ON TASKRECIPIENTLIST (TASKID);

CREATE TABLE TASKSENDERFILTER (
    TASKSENDERFILTERID  TEXT PRIMARY KEY,
    TASKID              TEXT NOT NULL,
    SENDERTYPE          INTEGER NOT NULL DEFAULT 0,
    SENDER              TEXT,
    FILTERTYPE          INTEGER NOT NULL DEFAULT 1   -- 1 black list, 0 white list
);
CREATE INDEX IX_TASKSENDERFILTER_TASKID ON TASKSENDERFILTER (TASKID, FILTERTYPE);

CREATE TABLE TASKDEVICEFILTER (
    TASKDEVICEFILTERID  TEXT PRIMARY KEY,
    TASKID              TEXT NOT NULL,
    FILTERTYPE          INTEGER NOT NULL DEFAULT 1,
    DEVICECODE          TEXT
);
CREATE INDEX IX_TASKDEVICEFILTER_TASKID ON TASKDEVICEFILTER (TASKID, FILTERTYPE);

CREATE TABLE TASKLOG (
    TASKLOGID                  TEXT PRIMARY KEY,
    TASKNAME                   TEXT,
    ENABLEDEXECSENDSMS         INTEGER NOT NULL DEFAULT 0,
    ENABLEDEXECSQLSCRIPT       INTEGER NOT NULL DEFAULT 0,
    TASKEXECSQLSTARTDATETIME   TEXT,
    TASKEXECSQLFINISHDATETIME  TEXT,
    TASKMODE                   INTEGER NOT NULL DEFAULT 0,
    INPUTINBOXID               TEXT,
    OUTPUTOUTBOXID             TEXT,
    EXECSQLCONNECTIONSTRING    TEXT,
    EXECSQLSCRIPT              TEXT,
    TASKTIMESTAMP              TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')),
    ISEXECSENDSMSEXECUTED      INTEGER NOT NULL DEFAULT 0,
    ISEXECSQLSCRIPTEXECUTED    INTEGER NOT NULL DEFAULT 0,
    ISTASKINTERVALEXECUTED     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_TASKLOG_TASKNAME ON TASKLOG (TASKNAME, TASKTIMESTAMP);

-- Received messages the event tasks have yet to act on, in the order they
-- were stored. A message's row is written with its INBOX row, only while an
-- event task is enabled, and removed with what the tasks wrote for it.
CREATE TABLE EVENTTASKQUEUE (
    QUEUENO  INTEGER PRIMARY KEY AUTOINCREMENT,  -- never reused
    INBOXID  TEXT NOT NULL UNIQUE
);

-- Blocked sender numbers.
CREATE TABLE SMSBLOCKED (
    SMSBLOCKEDID  TEXT PRIMARY KEY,
    MOBILENUMBER  TEXT
);
CREATE INDEX IX_SMSBLOCKED_MOBILENUMBER ON SMSBLOCKED (MOBILENUMBER);

-- Message views. They count a folder from these indexes alone: the rows a
-- view shows are those with a key.
CREATE INDEX IX_INBOX_COUNT ON INBOX (SMSTYPE, SMSSTATUS) WHERE INBOXID IS NOT NULL;
CREATE INDEX IX_OUTBOXMASTER_COUNT ON OUTBOXMASTER (SMSTYPE, SMSSTATUS) WHERE OUTBOXID IS NOT NULL;
-- The message search finds a text inside SMSMESSAGE through trigram
-- tables (FTS5): a copy of each message's text under the rowid of its row,
-- kept in step by the triggers below. The gateway adds them to a database
-- created without them when it connects.
CREATE VIRTUAL TABLE INBOX_SEARCH USING fts5(SMSMESSAGE, tokenize='trigram');
CREATE TRIGGER TR_INBOX_SEARCH_INSERT AFTER INSERT ON INBOX BEGIN
    INSERT OR REPLACE INTO INBOX_SEARCH(rowid, SMSMESSAGE) VALUES (new.rowid, new.SMSMESSAGE);
END;
CREATE TRIGGER TR_INBOX_SEARCH_DELETE AFTER DELETE ON INBOX BEGIN
    DELETE FROM INBOX_SEARCH WHERE rowid = old.rowid;
END;
CREATE TRIGGER TR_INBOX_SEARCH_UPDATE AFTER UPDATE ON INBOX
    WHEN new.SMSMESSAGE IS NOT old.SMSMESSAGE OR new.rowid <> old.rowid BEGIN
    DELETE FROM INBOX_SEARCH WHERE rowid = old.rowid;
    INSERT OR REPLACE INTO INBOX_SEARCH(rowid, SMSMESSAGE) VALUES (new.rowid, new.SMSMESSAGE);
END;
CREATE VIRTUAL TABLE OUTBOXMASTER_SEARCH USING fts5(SMSMESSAGE, tokenize='trigram');
CREATE TRIGGER TR_OUTBOXMASTER_SEARCH_INSERT AFTER INSERT ON OUTBOXMASTER BEGIN
    INSERT OR REPLACE INTO OUTBOXMASTER_SEARCH(rowid, SMSMESSAGE) VALUES (new.rowid, new.SMSMESSAGE);
END;
CREATE TRIGGER TR_OUTBOXMASTER_SEARCH_DELETE AFTER DELETE ON OUTBOXMASTER BEGIN
    DELETE FROM OUTBOXMASTER_SEARCH WHERE rowid = old.rowid;
END;
CREATE TRIGGER TR_OUTBOXMASTER_SEARCH_UPDATE AFTER UPDATE ON OUTBOXMASTER
    WHEN new.SMSMESSAGE IS NOT old.SMSMESSAGE OR new.rowid <> old.rowid BEGIN
    DELETE FROM OUTBOXMASTER_SEARCH WHERE rowid = old.rowid;
    INSERT OR REPLACE INTO OUTBOXMASTER_SEARCH(rowid, SMSMESSAGE) VALUES (new.rowid, new.SMSMESSAGE);
END;
