/*
 * Turns the raw parts of a compiled help file into data. parseChmSystem walks the /#SYSTEM record
 * stream into four byte strings, and parseSitemap turns sitemap HTML into a ContentsEntry tree.
 * The sitemap is read in two passes. tokenise scans only UL, OBJECT and PARAM tags into a flat
 * list of list-open, list-close and entry tokens, and buildLevel folds that list recursively into
 * nested levels through one cursor passed by reference. attribute and decodeEntities serve
 * tokenise, and normaliseLocal gives every page reference the same leading-slash form, both inside
 * entries and for callers.
 */
#include "chmcontents.h"

#include <QRegularExpression>
#include <QtEndian>

ChmSystemInfo parseChmSystem(const QByteArray& data) {
    ChmSystemInfo info;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    // Records begin after the 4-byte version, so a buffer shorter than 8 bytes yields an info with
    // all four fields empty.
    qsizetype pos = 4;  // version
    // The loop needs a whole 4-byte record header (code and length) before it can read one.
    while (pos + 4 <= size) {
        const quint16 code = qFromLittleEndian<quint16>(bytes + pos);
        const quint16 length = qFromLittleEndian<quint16>(bytes + pos + 2);
        pos += 4;
        // Example: with a 20-byte buffer, pos 12 after a header and length 10, 22 > 20 ends the
        // reading; fields filled by earlier records stay.
        if (pos + length > size) break;
        QByteArray value = data.mid(pos, length);
        // String records carry their terminating zero inside the length.
        if (const qsizetype zero = value.indexOf('\0'); zero >= 0) value.truncate(zero);
        // Codes other than 0 to 3 are ignored, and a code that appears twice keeps the value of
        // its last record.
        switch (code) {
            case 0:
                info.contentsFile = value;
                break;
            case 1:
                info.indexFile = value;
                break;
            case 2:
                info.defaultTopic = value;
                break;
            case 3:
                info.title = value;
                break;
            default:
                break;
        }
        // The length is skipped for ignored records too, which is what lands pos on the next
        // header.
        pos += length;
    }
    return info;
}

namespace {

// Replaces decimal and hex character references and six named ones. Any other match, such as an
// unknown name or a number out of range, is copied as written. Text with no '&' is returned at
// once without running the pattern.
QString decodeEntities(QString text) {
    if (!text.contains(u'&')) return text;
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies the plain text between the end of the previous reference and the start of this
        // one.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString body = m.captured(1);
        QString replacement = m.captured(0);
        bool ok = false;
        uint code = 0;
        // Example: '#x41' parses '41' in base 16 to 65 and '#65' parses it in base 10; both become
        // 'A'.
        if (body.startsWith(u"#x", Qt::CaseInsensitive))
            code = body.mid(2).toUInt(&ok, 16);
        else if (body.startsWith(u'#'))
            code = body.mid(1).toUInt(&ok, 10);
        // Zero, values above U+10FFFF and digit strings too long for uint fail here. Their body
        // still starts with '#', so no named branch matches either, and the reference stays as
        // written.
        if (ok && code > 0 && code <= 0x10FFFF)
            replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        else if (body == u"amp")
            replacement = QStringLiteral("&");
        else if (body == u"lt")
            replacement = QStringLiteral("<");
        else if (body == u"gt")
            replacement = QStringLiteral(">");
        else if (body == u"quot")
            replacement = QStringLiteral("\"");
        else if (body == u"apos")
            replacement = QStringLiteral("'");
        else if (body == u"nbsp")
            replacement = QChar(0x00A0);
        out += replacement;
        last = m.capturedEnd();
    }
    // Appends the text after the last reference, or the whole text when the pattern found none.
    out += QStringView(text).mid(last);
    return out;
}

// One step of the flat sitemap stream; entry is filled only for the Entry kind.
struct Token {
    enum Kind { ListOpen, ListClose, Entry } kind;
    ContentsEntry entry;
};

// Returns the value of the first attribute whose name matches ignoring case, with entities
// decoded. The value may be double-quoted, single-quoted or bare. A missing attribute and an empty
// value both give an empty string.
QString attribute(const QString& attributes, QStringView name) {
    static const QRegularExpression attr(QStringLiteral(
        R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    for (auto it = attr.globalMatch(attributes); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedView(1).compare(name, Qt::CaseInsensitive) != 0) continue;
        // Only one of groups 2 to 4 takes part in a match, so the first group with a start
        // position holds the value. An empty quoted value still has a start and returns empty.
        for (int group = 2; group <= 4; ++group) {
            if (m.capturedStart(group) >= 0) return decodeEntities(m.captured(group));
        }
    }
    return {};
}

// Any other tag or text between the matched tags is passed over.
QList<Token> tokenise(const QString& html) {
    static const QRegularExpression tag(
        QStringLiteral(R"re(<\s*(/?)\s*(ul|object|param)\b([^>]*)>)re"),
        QRegularExpression::CaseInsensitiveOption);
    QList<Token> tokens;
    bool inSitemapObject = false;
    bool haveName = false;
    bool haveLocal = false;
    ContentsEntry current;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const bool closing = !m.capturedView(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attributes = m.captured(3);
        if (name == u"ul") {
            tokens.append(Token{closing ? Token::ListClose : Token::ListOpen, {}});
        } else if (name == u"object") {
            if (!closing) {
                // An OBJECT of any other type stops collecting, so its PARAMs and its closing tag
                // add nothing to the stream.
                inSitemapObject =
                    attribute(attributes, u"type").compare(u"text/sitemap", Qt::CaseInsensitive) ==
                    0;
                // Each object starts from a blank entry, so a missing Name or Local param leaves
                // that field empty.
                current = {};
                haveName = haveLocal = false;
            } else if (inSitemapObject) {
                tokens.append(Token{Token::Entry, current});
                inSitemapObject = false;
            }
        } else if (name == u"param" && inSitemapObject) {
            const QString param = attribute(attributes, u"name");
            // Merged files repeat Name/Local pairs; the first pair is the entry itself.
            if (param.compare(u"Name", Qt::CaseInsensitive) == 0 && !haveName) {
                current.name = attribute(attributes, u"value");
                haveName = true;
            } else if (param.compare(u"Local", Qt::CaseInsensitive) == 0 && !haveLocal) {
                current.local = normaliseLocal(attribute(attributes, u"value"));
                haveLocal = true;
            }
        }
    }
    return tokens;
}

// Consumes tokens from pos up to the ListClose that ends this level, or up to the end for the top
// level, and returns the entries. pos is left just past what was consumed, so the caller resumes
// from there.
QList<ContentsEntry> buildLevel(const QList<Token>& tokens, qsizetype& pos, bool topLevel) {
    QList<ContentsEntry> level;
    // A list right after an entry of this level holds that entry's children; any other list
    // (the outermost <UL>, or a second one after it) belongs to this level itself.
    bool afterEntry = false;
    while (pos < tokens.size()) {
        // pos moves forward before the recursive call, so the nested call starts at the token
        // after this ListOpen.
        const Token& token = tokens[pos++];
        switch (token.kind) {
            case Token::Entry:
                level.append(token.entry);
                afterEntry = true;
                break;
            case Token::ListOpen: {
                QList<ContentsEntry> children = buildLevel(tokens, pos, false);
                if (afterEntry) {
                    // Example: the tokens Entry A, ListOpen, Entry B, ListClose give A with child
                    // B. afterEntry is set only after an append, so level.last() always exists
                    // here.
                    level.last().children.append(children);
                } else {
                    // A list with no entry before it is spliced flat into this level.
                    level.append(children);
                }
                afterEntry = false;
                break;
            }
            case Token::ListClose:
                // At the top level a stray ListClose is skipped, so an extra </UL> does not end
                // the parse. Nested levels return on it.
                if (!topLevel) return level;
                break;
        }
    }
    // Tokens that run out inside a nested list return what that level holds, which closes every
    // list still open.
    return level;
}

}  // namespace

QList<ContentsEntry> parseSitemap(const QString& html) {
    const QList<Token> tokens = tokenise(html);
    qsizetype pos = 0;
    return buildLevel(tokens, pos, true);
}

// Example: ' ms-its:file.chm::\pages\x.htm ' is trimmed, cut after '::' and gets forward slashes,
// giving '/pages/x.htm'. Empty or blank input stays empty, and that is how a heading is marked.
QString normaliseLocal(const QString& local) {
    QString path = local.trimmed();
    if (path.isEmpty()) return path;
    // Only the first '::' is treated as the separator.
    if (const qsizetype separator = path.indexOf(QStringLiteral("::")); separator >= 0)
        path = path.mid(separator + 2);
    path.replace(u'\\', u'/');
    if (!path.startsWith(u'/')) path.prepend(u'/');
    return path;
}
