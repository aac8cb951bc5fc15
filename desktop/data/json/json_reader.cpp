// The reader of TVJSONValue::Parse.
//
// An object or array is read by a small state machine over a range of the
// whole text. A nested object or array is first measured (brackets counted
// outside strings) and then read by its own machine over exactly that
// range, so each nesting level walks its text once more; MaxNesting bounds
// both that work and the recursion.
//
// The text is a string held whole, or a file read a piece at a time
// (TVJSONFileText): the same reader walks either through Text's At, Mid
// and Matches.
#include "desktop/data/json/json_file_text.h"
#include "desktop/data/json/json_text.h"
#include "desktop/data/json/json_value.h"

#include <QStringView>

#include <optional>

namespace {

// A text held whole, as the reader walks it.
class TVJSONStringText {
public:
    explicit TVJSONStringText(const QString &text) : m_text(text) {}
    qsizetype Size() const { return m_text.size(); }
    QChar At(qsizetype pos) const { return m_text.at(pos); }
    QString Mid(qsizetype pos, qsizetype length) const { return m_text.mid(pos, length); }
    bool Matches(qsizetype pos, QLatin1StringView word) const
    {
        return QStringView(m_text).sliced(pos, word.size()) == word;
    }

private:
    const QString &m_text;
};

} // namespace

template <class Text>
class TVJSONReader {
public:
    TVJSONReader(Text &text, const TVJSONAbortFlag &abort, const TVJSONItemSink *sink = nullptr)
        : m_text(text), m_abort(abort), m_sink(sink)
    {
    }

    // Fills into (already of type Object or Array) from the range; false on
    // any error, into then ends empty. path names the members from the root
    // down to into.
    bool ReadContainer(qsizetype begin, qsizetype end, TVJSONValue &into, int depth, const QStringList &path);

private:
    enum class Scan { Found, End, Error };
    enum class Kind { String, Object, Array, Number, True, False, Null };
    enum class State { Start, Expect, AfterName, Value, AfterString, AfterNested, InNumber, AfterLiteral, Closed };

    bool Aborted() const { return m_abort.load(std::memory_order_relaxed); }
    QChar At(qsizetype pos) const { return m_text.At(pos); }
    static bool IsWhitespace(QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }
    static bool IsRawControl(QChar c)
    {
        return c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t';
    }

    // From the opening quote at quote: the closing quote's position in found.
    Scan ScanString(qsizetype quote, qsizetype end, qsizetype &found) const;
    // From the "{" or "[" at open: where both bracket counts are back to zero.
    Scan ScanNested(qsizetype open, qsizetype end, qsizetype &found) const;
    bool StartsWith(qsizetype pos, qsizetype end, QLatin1StringView word) const
    {
        return end - pos >= word.size() && m_text.Matches(pos, word);
    }

    std::unique_ptr<TVJSONValue> BuildValue(Kind kind, qsizetype begin, qsizetype end, int depth,
                                            const QStringList &path, bool &ok);

    Text &m_text;
    const TVJSONAbortFlag &m_abort;
    const TVJSONItemSink *m_sink;
};

template <class Text>
typename TVJSONReader<Text>::Scan TVJSONReader<Text>::ScanString(qsizetype quote, qsizetype end, qsizetype &found) const
{
    for (qsizetype i = quote + 1; i < end; ++i) {
        if (Aborted())
            return Scan::End;
        const QChar c = At(i);
        if (c == u'\\') {
            if (i + 1 >= end)
                return Scan::End;
            const QChar next = At(i + 1);
            if (next == u'u') {
                i += 5; // the four digits pass unchecked
                continue;
            }
            if (next == u'"' || next == u'\\' || next == u'/' || next == u'b' || next == u'f' || next == u'n' ||
                next == u'r' || next == u't' || IsRawControl(next)) {
                ++i;
                continue;
            }
            return Scan::Error;
        }
        if (IsRawControl(c))
            return Scan::Error;
        if (c == u'"') {
            found = i;
            return Scan::Found;
        }
    }
    return Scan::End;
}

template <class Text>
typename TVJSONReader<Text>::Scan TVJSONReader<Text>::ScanNested(qsizetype open, qsizetype end, qsizetype &found) const
{
    int braces = 0;
    int brackets = 0;
    for (qsizetype i = open; i < end; ++i) {
        if (Aborted())
            return Scan::End;
        const QChar c = At(i);
        if (c == u'"') {
            qsizetype close = 0;
            const Scan scan = ScanString(i, end, close);
            if (scan != Scan::Found)
                return scan;
            i = close;
            continue;
        }
        if (c == u'{')
            ++braces;
        else if (c == u'}')
            --braces;
        else if (c == u'[')
            ++brackets;
        else if (c == u']')
            --brackets;
        else
            continue;
        if (braces == 0 && brackets == 0) {
            found = i;
            return Scan::Found;
        }
    }
    return Scan::End;
}

template <class Text>
std::unique_ptr<TVJSONValue> TVJSONReader<Text>::BuildValue(Kind kind, qsizetype begin, qsizetype end, int depth,
                                                      const QStringList &path, bool &ok)
{
    ok = true;
    switch (kind) {
    case Kind::Object:
    case Kind::Array: {
        auto value = std::make_unique<TVJSONValue>(kind == Kind::Object ? JSONValueType::Object : JSONValueType::Array);
        ok = ReadContainer(begin, end, *value, depth + 1, path);
        return value;
    }
    case Kind::String: {
        auto value = std::make_unique<TVJSONValue>();
        value->SetScalar(JSONUnescape(m_text.Mid(begin, end - begin)), JSONValueType::String);
        return value;
    }
    case Kind::True:
    case Kind::False: {
        auto value = std::make_unique<TVJSONValue>();
        value->SetScalar(kind == Kind::True, JSONValueType::Boolean);
        return value;
    }
    case Kind::Null:
        return std::make_unique<TVJSONValue>(JSONValueType::Null);
    case Kind::Number: {
        const QString text = JSONTrimNumberText(m_text.Mid(begin, end - begin));
        if (!JSONNumberFromText(text)) {
            ok = false;
            return nullptr;
        }
        auto value = std::make_unique<TVJSONValue>();
        value->SetScalar(text, JSONValueType::Number);
        return value;
    }
    }
    ok = false;
    return nullptr;
}

template <class Text>
bool TVJSONReader<Text>::ReadContainer(qsizetype begin, qsizetype end, TVJSONValue &into, int depth, const QStringList &path)
{
    const bool isObject = into.GetType() == JSONValueType::Object;
    const QChar open = isObject ? u'{' : u'[';
    const QChar close = isObject ? u'}' : u']';
    const auto fail = [&into]() {
        into.ClearMembers();
        into.ClearItems();
        return false;
    };
    // The end of the range inside a string or a nested value: an error for
    // an object, the end of the reading for an array (and for either when
    // the reading was stopped).
    const auto endInside = [&]() { return Aborted() || !isObject ? true : fail(); };
    // What a string or nested scan that found no end makes of the reading;
    // nothing when it found its end and the reading goes on.
    const auto stopAt = [&](Scan scan) -> std::optional<bool> {
        if (scan == Scan::Error)
            return fail();
        if (scan == Scan::End)
            return endInside();
        return std::nullopt;
    };

    State state = State::Start;
    QString name;
    Kind kind = Kind::Null;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;

    // Adds the pending member or item; the text of a number or nested value
    // runs up to the completing character at pos.
    const auto complete = [&](qsizetype pos) {
        if (isObject && into.IndexOfMember(name) >= 0)
            return false;
        const bool toCompleter = kind == Kind::Number || kind == Kind::Object || kind == Kind::Array;
        bool ok = false;
        // Only a nested value needs the names above it.
        const bool nested = kind == Kind::Object || kind == Kind::Array;
        auto value = BuildValue(kind, valueBegin, toCompleter ? pos : valueEnd, depth,
                                nested && isObject ? path + QStringList{name} : path, ok);
        if (!ok)
            return false;
        if (isObject)
            return into.AddMember(std::make_unique<TVJSONObjectProperties>(name, std::move(value)));
        if (m_sink && *m_sink) {
            switch ((*m_sink)(path, value)) {
            case JSONItemUse::Keep:
                break;
            case JSONItemUse::Taken:
                return true;
            case JSONItemUse::Fail:
                return false;
            }
        }
        return value ? into.AddItem(std::move(value)) : true;
    };

    for (qsizetype pos = begin; pos < end; ++pos) {
        if (Aborted())
            return true;
        const QChar c = At(pos);
        switch (state) {
        case State::Start:
            if (IsWhitespace(c))
                break;
            if (c != open)
                return fail();
            state = State::Expect;
            break;
        case State::Expect:
            if (IsWhitespace(c))
                break;
            if (isObject) {
                if (c == close) {
                    state = State::Closed;
                    break;
                }
                if (c != u'"')
                    return fail();
                qsizetype quote = 0;
                if (const auto stop = stopAt(ScanString(pos, end, quote)))
                    return *stop;
                name = m_text.Mid(pos + 1, quote - pos - 1);
                pos = quote;
                state = State::AfterName;
                break;
            }
            if (c == close) // "[]" and "[1,]": passed over
                break;
            state = State::Value;
            [[fallthrough]];
        case State::Value: {
            if (IsWhitespace(c))
                break;
            if (c == u'"') {
                qsizetype quote = 0;
                if (const auto stop = stopAt(ScanString(pos, end, quote)))
                    return *stop;
                kind = Kind::String;
                valueBegin = pos + 1;
                valueEnd = quote;
                pos = quote;
                state = State::AfterString;
            } else if (c == u'{' || c == u'[') {
                if (depth >= TVJSONValue::MaxNesting)
                    return fail();
                qsizetype last = 0;
                if (const auto stop = stopAt(ScanNested(pos, end, last)))
                    return *stop;
                kind = c == u'{' ? Kind::Object : Kind::Array;
                valueBegin = pos;
                pos = last;
                state = State::AfterNested;
            } else if (StartsWith(pos, end, QLatin1StringView("null"))) {
                kind = Kind::Null;
                pos += 3;
                state = State::AfterLiteral;
            } else if (StartsWith(pos, end, QLatin1StringView("true"))) {
                kind = Kind::True;
                pos += 3;
                state = State::AfterLiteral;
            } else if (StartsWith(pos, end, QLatin1StringView("false"))) {
                kind = Kind::False;
                pos += 4;
                state = State::AfterLiteral;
            } else if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+') {
                kind = Kind::Number;
                valueBegin = pos;
                state = State::InNumber;
            } else {
                return fail();
            }
            break;
        }
        case State::AfterName:
            if (IsWhitespace(c))
                break;
            if (c != u':')
                return fail();
            state = State::Value;
            break;
        case State::AfterString:
        case State::AfterNested:
            if (IsWhitespace(c))
                break;
            if (c != u',' && c != close)
                return fail();
            [[fallthrough]];
        case State::InNumber:
        case State::AfterLiteral:
            if (c != u',' && c != close)
                break; // a number's characters, or what trails a literal
            if (!complete(pos))
                return fail();
            state = c == u',' ? State::Expect : State::Closed;
            break;
        case State::Closed:
            if (!IsWhitespace(c))
                return fail();
            break;
        }
    }
    // A missing final bracket keeps what was completed.
    return true;
}

bool TVJSONValue::Parse(const QString &text, const TVJSONAbortFlag &abort)
{
    return Parse(text, abort, TVJSONItemSink());
}

bool TVJSONValue::Parse(const QString &text, const TVJSONAbortFlag &abort, const TVJSONItemSink &sink)
{
    Reset(JSONValueType::Unset);
    if (text.startsWith(u'{') || text.startsWith(u'[')) {
        Reset(text.startsWith(u'{') ? JSONValueType::Object : JSONValueType::Array);
        TVJSONStringText whole(text);
        TVJSONReader<TVJSONStringText> reader(whole, abort, &sink);
        return reader.ReadContainer(0, text.size(), *this, 1, QStringList());
    }
    if (text.startsWith(QLatin1StringView("true")) || text.startsWith(QLatin1StringView("false"))) {
        SetScalar(text.startsWith(QLatin1StringView("true")), JSONValueType::Boolean);
        return true;
    }
    if (text.startsWith(QLatin1StringView("null"))) {
        Reset(JSONValueType::Null);
        return true;
    }
    if (text.startsWith(u'"')) {
        SetScalar(JSONDecodeLetterEscapes(text.size() >= 2 ? text.mid(1, text.size() - 2) : QString()),
                  JSONValueType::String);
        return true;
    }
    const QString trimmed = JSONTrimNumberText(text);
    if (!JSONNumberFromText(trimmed))
        return false;
    SetScalar(trimmed, JSONValueType::Number);
    return true;
}

bool TVJSONValue::Parse(TVJSONFileText &text, const TVJSONAbortFlag &abort, const TVJSONItemSink &sink)
{
    Reset(JSONValueType::Unset);
    const QChar first = text.Size() > 0 ? text.At(0) : QChar();
    if (first == u'{' || first == u'[') {
        Reset(first == u'{' ? JSONValueType::Object : JSONValueType::Array);
        TVJSONReader<TVJSONFileText> reader(text, abort, &sink);
        return reader.ReadContainer(0, text.Size(), *this, 1, QStringList());
    }
    // A single value is read whole, when it is of a size a value has.
    if (text.Matches(0, QLatin1StringView("true")) || text.Matches(0, QLatin1StringView("false")) ||
        text.Matches(0, QLatin1StringView("null")))
        return Parse(text.Mid(0, 5), abort, sink);
    constexpr qsizetype kLargestValue = qsizetype(1) << 20;
    if (text.Size() > kLargestValue)
        return false;
    return Parse(text.Mid(0, text.Size()), abort, sink);
}
