#include "engine/modem/atreply.h"

#include "engine/modem/bytetext.h"

namespace AtReply {

namespace {

// Final result codes that end a reply, besides the command's own texts.
const QByteArray kCmsPrefix = "+CMS ERROR:";  // "+CMS ERROR: 330"  (TS 27.005 3.2.5)
const QByteArray kCmePrefix = "+CME ERROR:";  // "+CME ERROR: 10"   (TS 27.007 9.2)
const QByteArray kStandardOk = "OK\r";        // "OK"
const QByteArray kStandardError = "ERROR\r";  // "ERROR"

// SIM lock words of +CPIN (TS 27.007 8.3), searched in this order; the
// first found makes the PIN query a failure. "+CPIN: READY" carries none.
const char *const kSimLockWords[] = {
    "SIM PIN",   "SIM PUK",   "SIM PIN2",    "SIM PUK2",      "PH-SIM PIN",    "PH-FSIM PUK", "PH-FSIM PIN",
    "PH-NET PIN", "PH-NET PUK", "PH-NS PIN",  "PH-NS PUK",     "PH-NETSUB PIN", "PH-NETSUB PUK", "PH-SP PIN",
    "PH-SP PUK", "PH-C PIN",  "PH-C PUK",    "PH-CORP PIN",   "PH-CORP PUK",
};

}  // namespace

QByteArray RemoveEcho(const QByteArray &received, const QByteArray &commandText)
{
    if (commandText.isEmpty())
        return received;
    const qsizetype at = received.indexOf(commandText);
    if (at < 0)
        return received;
    QByteArray rest = received;
    rest.remove(at, commandText.size());
    return rest;
}

std::optional<int> ErrorCode(const QByteArray &reply, const QByteArray &prefix, bool *found)
{
    if (found)
        *found = false;
    const qsizetype at = reply.indexOf(prefix);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + prefix.size();
    qsizetype end = begin;
    while (end < reply.size() && reply[end] != '\r' && reply[end] != '\n')
        ++end;
    if (end >= reply.size())
        return std::nullopt;  // the line has not ended yet
    if (found)
        *found = true;
    return ByteText::ToInt(ByteText::WithoutChars(reply.mid(begin, end - begin), " \""));
}

std::optional<QByteArray> SimLockWord(const QByteArray &reply)
{
    for (const char *word : kSimLockWords) {
        if (reply.contains(word))
            return QByteArray(word);
    }
    return std::nullopt;
}

Classification Classify(const QByteArray &reply, ATCommandId command, const QByteArray &successText,
                        const QByteArray &errorText, ATReplyStatus previous)
{
    Classification result;
    result.status = previous;
    bool cmsFound = false;
    bool cmeFound = false;
    const std::optional<int> cms = ErrorCode(reply, kCmsPrefix, &cmsFound);
    const std::optional<int> cme = ErrorCode(reply, kCmePrefix, &cmeFound);

    if (command == cmdPINQuery) {
        // "+CPIN: READY" comes before its "OK": deciding on the first line
        // would leave the "OK" to be taken for the next command's answer.
        const bool final = reply.contains(kStandardOk) || reply.contains(kStandardError);
        if (cmsFound) {
            result.status = rsCMSError;
            result.cmsCode = cms;
        } else if (cmeFound) {
            result.status = rsCMEError;
            result.cmeCode = cme;
        } else if (final) {
            result.status = reply.contains(successText) && !SimLockWord(reply) ? rsOK : rsError;
        } else if (!errorText.isEmpty() && reply.contains(errorText)) {
            result.status = rsError;
        }
        return result;
    }

    if (!successText.isEmpty() && reply.contains(successText)) {
        result.status = rsOK;
    } else if (cmsFound) {
        result.status = rsCMSError;
        result.cmsCode = cms;
    } else if (cmeFound) {
        result.status = rsCMEError;
        result.cmeCode = cme;
    } else if (!errorText.isEmpty() && reply.contains(errorText)) {
        result.status = rsError;
    } else if (reply.contains('>') && command != cmdSendLength) {
        result.status = rsPrompt;
    }
    return result;
}

}  // namespace AtReply
