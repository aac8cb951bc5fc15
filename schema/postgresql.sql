-- Quelvo database schema for PostgreSQL.
-- The gateway programs never create or alter tables: run this once on an
-- empty database (psql -d quelvo -f schema/postgresql.sql) before the first
-- start. Table and column names are unquoted, so PostgreSQL folds them to
-- lower case and every client may write them in any case.
--
-- Date-times are local wall-clock time in the `timestamp` type (without time
-- zone); the gateway sets each session's TimeZone to the host's zone so that
-- DEFAULT LOCALTIMESTAMP and the values it binds agree. NULL means "never".
-- Flags are integers 0/1. Ids are GUID texts in braces.

-- Received messages and delivery status reports.
CREATE TABLE INBOX (
    INBOXID        text PRIMARY KEY,
    IMSI           text,
    DEVICECODE     text,
    SMSSTATUS      integer NOT NULL DEFAULT 0,   -- 0 unread, 1 read
    SMSTYPE        integer NOT NULL DEFAULT 0,   -- folder: 0 inbox, 4 deleted, 7 report, 8 deleted report, 17 blocked
    RECEIVEDDATE   timestamp DEFAULT LOCALTIMESTAMP,
    PDU            text,
    UDHI           text,
    MESSAGEREF     text,
    SMSC           text,
    SMSCTIMESTAMP  timestamp,
    ANUMBER        text,
    FLASHSMS       integer NOT NULL DEFAULT 0,
    LONGSMS        integer NOT NULL DEFAULT 0,
    SMSMESSAGE     text,
    REQUESTREPLY   integer NOT NULL DEFAULT 0,
    CHARENCODING   integer NOT NULL DEFAULT 0
);
-- Duplicate test: the same PDU already in folder 0 or 7.
CREATE INDEX IX_INBOX_PDU ON INBOX (PDU, SMSTYPE);
-- History by sender, blocked-sender re-typing, long-message part search.
CREATE INDEX IX_INBOX_ANUMBER ON INBOX (ANUMBER);
-- Folder views newest first (their date is the centre time stamp; messages
-- of the same second by their key, as the views order them), and searches
-- over several folders newest first, or by a date range.
CREATE INDEX IX_INBOX_FOLDER ON INBOX (SMSTYPE, SMSCTIMESTAMP DESC, INBOXID);
CREATE INDEX IX_INBOX_DATE ON INBOX (SMSCTIMESTAMP);

-- Outgoing messages, one row per message. Applications queue an SMS by
-- inserting one row here (SMSTYPE 1) and its OUTBOXRECIPIENT rows.
CREATE TABLE OUTBOXMASTER (
    OUTBOXID          text PRIMARY KEY,
    SUBJECT           text,
    SMSMESSAGE        text,
    FLASHSMS          integer NOT NULL DEFAULT 0,
    LONGSMS           integer NOT NULL DEFAULT 1,
    CREATEDDATE       timestamp NOT NULL DEFAULT LOCALTIMESTAMP,
    SMSTYPE           integer NOT NULL DEFAULT 1,   -- folder: 1 outbox, 2 archive, 3 template, 5 deleted, 6 draft
    CHARENCODING      integer NOT NULL DEFAULT 3,   -- 0 GSM 7-bit, 1 8-bit, 2 UCS2, 3 automatic
    PRIORITY          integer NOT NULL DEFAULT 0,   -- higher first
    MAXRETRY          integer NOT NULL DEFAULT 3,
    DEVICECODE        text,
    SMSSTATUS         integer NOT NULL DEFAULT 0,
    USEVARIABLE       integer NOT NULL DEFAULT 0,
    STATUSREQUEST     integer NOT NULL DEFAULT 0,
    REQUESTREPLY      integer NOT NULL DEFAULT 0,
    VALIDITYPERIOD    integer NOT NULL DEFAULT 169,
    SCHEDULE          timestamp,
    SCHEDULEDSENT     integer NOT NULL DEFAULT 0,
    LASTSENTDATE      timestamp,
    USECUSTOMSMSC     integer NOT NULL DEFAULT 0,
    CUSTOMSMSCNUMBER  text
);
-- Send queue: the due messages of one device in sending order.
CREATE INDEX IX_OUTBOXMASTER_QUEUE ON OUTBOXMASTER
    (SMSTYPE, DEVICECODE, PRIORITY DESC, SCHEDULEDSENT DESC, SCHEDULE, CREATEDDATE);
CREATE INDEX IX_OUTBOXMASTER_FOLDER ON OUTBOXMASTER (SMSTYPE, CREATEDDATE DESC, OUTBOXID);

-- Recipients of an outgoing message: a number, a contact or a group.
CREATE TABLE OUTBOXRECIPIENT (
    OUTBOXRECIPIENTID  text PRIMARY KEY,
    OUTBOXID           text NOT NULL,
    COPY               integer NOT NULL DEFAULT 1,
    RECIPIENT          text,
    RECIPIENTTYPE      integer NOT NULL DEFAULT 0   -- 0 number, 1 CONTACTID, 2 CONTACTGROUPID
);
-- Recipients of a message, and the send queue's per-kind branches (numbers,
-- contacts, groups): each finds only its own kind of row per message.
CREATE INDEX IX_OUTBOXRECIPIENT_OUTBOXID ON OUTBOXRECIPIENT (OUTBOXID, RECIPIENTTYPE);

-- Send log: one row per recipient and destination (a group gives one per member).
CREATE TABLE OUTBOXLOG (
    OUTBOXRECIPIENTID  text NOT NULL,
    CONTACTID          text,
    SENT               integer NOT NULL DEFAULT 0,
    RETRY              integer NOT NULL DEFAULT 0,
    BNUMBER            text,
    SMSMESSAGE         text,
    CREATEDDATE        timestamp DEFAULT LOCALTIMESTAMP,
    MODIFIEDDATE       timestamp,
    DELIVERYREPORT     integer NOT NULL DEFAULT -1,
    MESSAGEREF         text,
    LASTERROR          text,   -- why the last try failed, or why it cannot be sent; NULL when none did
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
    OUTBOXRECIPIENTID  text NOT NULL,
    CONTACTID          text NOT NULL,            -- the destination, as in OUTBOXLOG
    COPYNUMBER         integer NOT NULL,         -- 1 for the first copy
    PARTNUMBER         integer NOT NULL,         -- 1 for the first part, 0 the drawn reference
    PARTCOUNT          integer NOT NULL,
    CONCATREF          integer NOT NULL,         -- reference of the concatenation header
    MESSAGEREF         text,                     -- the network's reference of this part
    SENTDATE           timestamp,
    CONSTRAINT PK_OUTBOXPART PRIMARY KEY (OUTBOXRECIPIENTID, CONTACTID, COPYNUMBER, PARTNUMBER)
);

CREATE TABLE PHONEBOOK (
    CONTACTID      text PRIMARY KEY,
    CONTACTNAME    text,
    MOBILENUMBER   text,
    FIRSTNAME      text,
    LASTNAME       text,
    TITLE          text,
    ORGANIZATION   text,
    EMAIL          text,
    STREETADDRESS  text,
    CITY           text,
    ZIPCODE        text,
    COUNTRY        text,
    FIELD1         text,
    FIELD2         text,
    FIELD3         text,
    FIELD4         text,
    FIELD5         text
);
CREATE INDEX IX_PHONEBOOK_MOBILENUMBER ON PHONEBOOK (MOBILENUMBER);
CREATE INDEX IX_PHONEBOOK_CONTACTNAME ON PHONEBOOK (CONTACTNAME);

CREATE TABLE CONTACTGROUP (
    CONTACTGROUPID  text PRIMARY KEY,
    CONTACTNAME     text NOT NULL,
    MOBILENUMBER    text,
    EMAIL           text,
    STREETADDRESS   text,
    CITY            text,
    ZIPCODE         text,
    COUNTRY         text,
    CONSTRAINT UQ_CONTACTGROUP_NAME UNIQUE (CONTACTNAME)
);

CREATE TABLE CONTACTGROUPMEMBER (
    CONTACTGROUPID  text NOT NULL,
    CONTACTID       text NOT NULL,
    CONSTRAINT PK_CONTACTGROUPMEMBER PRIMARY KEY (CONTACTGROUPID, CONTACTID)
);
CREATE INDEX IX_CONTACTGROUPMEMBER_CONTACTID ON CONTACTGROUPMEMBER (CONTACTID);

-- Configured GSM devices. PREDEFLISTPHONEBOOKMEMORYTYPE holds the row id
-- (a GUID text) by which the engine lists and loads devices.
CREATE TABLE SMSSERVICE (
    DEVICECODE                    text PRIMARY KEY,
    PORTNAME                      text,
    AUTOCONNECTMODE               integer,
    BAUDRATE                      integer,
    CONTROLDTR                    integer,
    CONTROLRTS                    integer,
    OUTCTSFLOW                    integer,
    OUTDSRFLOW                    integer,
    DSRSENSITIVITY                integer,
    TXCONTINUEONOFF               integer,
    XONXOFFIN                     integer,
    XONXOFFOUT                    integer,
    LOADINBOX                     integer,
    ENABLESMSSEND                 integer,
    EXTRAINITIALIZATIONCOMMAND    text,
    STORELOADEDINBOXONDB          integer,
    USEPREDEFSMSMEMORYTYPE        integer,
    PREDEFLISTSMSMEMORYTYPE       text,
    USEPREDEFPHONEBOOKMEMORYTYPE  integer,
    PREDEFLISTPHONEBOOKMEMORYTYPE text,
    MESSAGESIGNATURE              text
);
CREATE INDEX IX_SMSSERVICE_ROWID ON SMSSERVICE (PREDEFLISTPHONEBOOKMEMORYTYPE);

-- Named SMS profiles.
CREATE TABLE SMSPROFILE (
    SMSPROFILEID      text PRIMARY KEY,
    SMSPROFILENAME    text,
    CUSTOMSMSCNUMBER  text,
    FLASHSMS          integer,
    LONGSMS           integer,
    MAXRETRY          integer,
    PRIORITY          integer,
    REQUESTREPLY      integer,
    CHARENCODING      integer,
    STATUSREQUEST     integer,
    USECUSTOMSMSC     integer,
    USEVARIABLE       integer,
    VALIDITYPERIOD    integer
);
CREATE INDEX IX_SMSPROFILE_NAME ON SMSPROFILE (SMSPROFILENAME);

-- SMS tasks. INTERVAL is a span in days (fractions allowed).
CREATE TABLE TASK (
    TASKID                       text PRIMARY KEY,
    CYCLETOLERANCE               integer,
    CYCLETOLERANCEMODE           integer,
    DBTASKCOMMANDTIMEOUT         integer,
    DBTASKCONNECTIONSTRING       text,
    DBTASKCONNECTIONTIMEOUT      integer,
    DBTASKSQLSCRIPT              text,
    DBTASKUSESERVERDBCONNECTION  integer,
    ENABLEDBTASK                 integer,
    ENABLESMSTASK                integer,
    INTERVAL                     double precision,
    ISLASTEXECMISSED             integer,
    KEYWORDFILTER                text,
    KEYWORDFILTERTYPE            integer,
    LASTEXEC                     timestamp,
    LASTEXECCYCLE                timestamp,
    NEXTEXECCYCLE                timestamp,
    REPLYTOSENDER                integer,
    SMSCOMMANDTIMEOUT            integer,
    SMSCONNECTIONSTRING          text,
    SMSCONNECTIONTIMEOUT         integer,
    SMSDEVICECODE                text,
    SMSDEVICEREPLYMODE           integer,
    SMSMESSAGETABLEFIELDNAME     text,
    SMSMESSAGEPLAINTEXT          text,
    SMSMESSAGESQLSCRIPT          text,
    SMSMESSAGETYPE               integer,
    SMSPROFILEID                 text,
    SMSSENDCOPY                  integer,
    SMSUSEDEFAULTDBCONNECTION    integer,
    SMSUSEDEFAULTPROFILE         integer,
    TASKENABLED                  integer,
    TASKMODE                     integer,
    TASKNAME                     text,
    USEDEVICEBLACKLIST           integer,
    USEDEVICEWHITELIST           integer,
    USERECIPIENTLIST             integer,
    USESENDERBLACKLIST           integer,
    USESENDERWHITELIST           integer
);
CREATE INDEX IX_TASK_MODE ON TASK (TASKMODE, TASKENABLED);
-- The task log refers to tasks by name, so names are unique without regard
-- to case (the gateway also compares them itself, for letters beyond ASCII).
CREATE UNIQUE INDEX UX_TASK_TASKNAME ON TASK (lower(TASKNAME));

CREATE TABLE TASKRECIPIENTLIST (
    TASKRECIPIENTLISTID  text PRIMARY KEY,
    TASKID               text NOT NULL,
    RECIPIENTTYPE        integer NOT NULL DEFAULT 0,
    RECIPIENT            text,
    COPY                 integer NOT NULL DEFAULT 1
);
CREATE INDEX IX_TASKRECIPIENTLIST_TASKID ON TASKRECIPIENTLIST (TASKID);

CREATE TABLE TASKSENDERFILTER (
    TASKSENDERFILTERID  text PRIMARY KEY,
    TASKID              text NOT NULL,
    SENDERTYPE          integer NOT NULL DEFAULT 0,
    SENDER              text,
    FILTERTYPE          integer NOT NULL DEFAULT 1   -- 1 black list, 0 white list
);
CREATE INDEX IX_TASKSENDERFILTER_TASKID ON TASKSENDERFILTER (TASKID, FILTERTYPE);

CREATE TABLE TASKDEVICEFILTER (
    TASKDEVICEFILTERID  text PRIMARY KEY,
    TASKID              text NOT NULL,
    FILTERTYPE          integer NOT NULL DEFAULT 1,
    DEVICECODE          text
);
CREATE INDEX IX_TASKDEVICEFILTER_TASKID ON TASKDEVICEFILTER (TASKID, FILTERTYPE);

CREATE TABLE TASKLOG (
    TASKLOGID                  text PRIMARY KEY,
    TASKNAME                   text,
    ENABLEDEXECSENDSMS         integer NOT NULL DEFAULT 0,
    ENABLEDEXECSQLSCRIPT       integer NOT NULL DEFAULT 0,
    TASKEXECSQLSTARTDATETIME   timestamp,
    TASKEXECSQLFINISHDATETIME  timestamp,
    TASKMODE                   integer NOT NULL DEFAULT 0,
    INPUTINBOXID               text,
    OUTPUTOUTBOXID             text,
    EXECSQLCONNECTIONSTRING    text,
    EXECSQLSCRIPT              text,
    TASKTIMESTAMP              timestamp DEFAULT LOCALTIMESTAMP,
    ISEXECSENDSMSEXECUTED      integer NOT NULL DEFAULT 0,
    ISEXECSQLSCRIPTEXECUTED    integer NOT NULL DEFAULT 0,
    ISTASKINTERVALEXECUTED     integer NOT NULL DEFAULT 0
);
CREATE INDEX IX_TASKLOG_TASKNAME ON TASKLOG (TASKNAME, TASKTIMESTAMP);

-- Received messages the event tasks have yet to act on, in the order they
-- were stored. A message's row is written with its INBOX row, only while an
-- event task is enabled, and removed with what the tasks wrote for it.
CREATE TABLE EVENTTASKQUEUE (
    QUEUENO  bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,  -- never reused
    INBOXID  text NOT NULL UNIQUE
);

-- Blocked sender numbers.
CREATE TABLE SMSBLOCKED (
    SMSBLOCKEDID  text PRIMARY KEY,
    MOBILENUMBER  text
);
CREATE INDEX IX_SMSBLOCKED_MOBILENUMBER ON SMSBLOCKED (MOBILENUMBER);

-- The engine that works on this schema names itself here when it claims
-- the schema (a session-level advisory lock), so that a second engine
-- refused by the lock can say who holds it. One row, replaced by each
-- claim; it names the holder only while that session (SERVERPID, started
-- at SESSIONSTART, as pg_stat_activity shows it) lives.
CREATE TABLE ENGINECLAIM (
    SERVERPID     integer NOT NULL,
    SESSIONSTART  timestamp with time zone,
    OWNER         text NOT NULL,                 -- "quelvo25 pid 42 on gw1, settings /etc/quelvo/quelvo.conf"
    CLAIMEDDATE   timestamp DEFAULT LOCALTIMESTAMP
);

-- Message views. They count a folder from these indexes alone: the rows a
-- view shows are those with a key.
CREATE INDEX IX_INBOX_COUNT ON INBOX (SMSTYPE, SMSSTATUS) WHERE INBOXID IS NOT NULL;
CREATE INDEX IX_OUTBOXMASTER_COUNT ON OUTBOXMASTER (SMSTYPE, SMSSTATUS) WHERE OUTBOXID IS NOT NULL;
-- The message search finds a text inside SMSMESSAGE (ILIKE '%...%') through
-- trigram indexes of pg_trgm, a trusted extension that the database's owner
-- may create. Its operator class is looked up in the schema the extension
-- lives in, wherever that is. The gateway adds the indexes to a database
-- created without them when it connects.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
SELECT set_config('search_path', current_setting('search_path') || ',' || (SELECT quote_ident(n.nspname) FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'), false);
CREATE INDEX IX_INBOX_SMSMESSAGE_TRGM ON INBOX USING gin (SMSMESSAGE gin_trgm_ops);
CREATE INDEX IX_OUTBOXMASTER_SMSMESSAGE_TRGM ON OUTBOXMASTER USING gin (SMSMESSAGE gin_trgm_ops);
