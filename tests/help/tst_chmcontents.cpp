/*
 * Qt Test cases for the compiled-help parsers, which need no application object. parseSitemap
 * turns sitemap HTML into a ContentsEntry tree, which describe flattens to one line for
 * comparison. normaliseLocal turns page references into absolute paths. parseChmSystem reads
 * code–length–value records into ChmSystemInfo. The item and record helpers build the inputs by
 * hand, so each case shows exactly which bytes or tags are parsed.
 */
#include <QtEndian>
#include <QtTest>

#include "chmcontents.h"

namespace {

// A tree as one line: name[page](children...), siblings separated by ", ".
QString describe(const QList<ContentsEntry>& entries) {
    // Recursion example: A with page /a.htm and child B with /b.htm gives "A[/a.htm](B[/b.htm])".
    // An empty list gives an empty string, and an entry without a page gets no brackets.
    QStringList parts;
    for (const ContentsEntry& e : entries) {
        QString part = e.name;
        if (!e.local.isEmpty()) part += u'[' + e.local + u']';
        if (!e.children.isEmpty()) part += u'(' + describe(e.children) + u')';
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// With an empty local the Local param is left out, making a heading without a page. Name and local
// are inserted as written, so entities reach the parser unchanged.
QString item(const QString& name, const QString& local = {}) {
    QString text = QStringLiteral(
                       "<LI><OBJECT type=\"text/sitemap\">\n"
                       "<param name=\"Name\" value=\"%1\">\n")
                       .arg(name);
    if (!local.isEmpty())
        text += QStringLiteral("<param name=\"Local\" value=\"%1\">\n").arg(local);
    return text + QStringLiteral("</OBJECT>\n");
}

// Two little-endian 16-bit fields, code then value length, followed by the value. For example,
// code 0 with the 8 bytes of "toc.hhc" and its zero gives a header of 00 00 08 00.
QByteArray record(quint16 code, const QByteArray& value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint16>(code, bytes.data());
    qToLittleEndian<quint16>(quint16(value.size()), bytes.data() + 2);
    return bytes + value;
}

// A four-byte prefix that every case except the last puts before its records.
const QByteArray kVersion("\x03\x00\x00\x00", 4);

}  // namespace

class TestChmContents : public QObject {
    Q_OBJECT
private slots:
    void sitemap_data();
    void sitemap();
    void normalisedLocal_data();
    void normalisedLocal();
    void systemRecords_data();
    void systemRecords();
};

void TestChmContents::sitemap_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("tree");

    const QString properties = QStringLiteral(
        "<OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\">"
        "</OBJECT>\n");
    // Expected pages gain a leading slash. The site-properties object adds no entry, and the
    // heading Параметри has no brackets because its item has no Local.
    QTest::newRow("nested lists, heading without a page, site properties skipped")
        << properties + "<UL>\n" + item("Про програму", "index.htm") + "<UL>\n" +
               item("Вхід", "vkhid.htm") + "</UL>\n" + item("Параметри") + "<UL>\n" +
               item("Вибір", "vybir.htm") + item("Ім'я", "admin.htm") + "</UL>\n</UL>\n"
        << "Про програму[/index.htm](Вхід[/vkhid.htm]), "
           "Параметри(Вибір[/vybir.htm], Ім'я[/admin.htm])";
    QTest::newRow("two levels deep")
        << "<UL>" + item("A", "a.htm") + "<UL>" + item("B", "b.htm") + "<UL>" + item("C", "c.htm") +
               "</UL></UL>" + item("D", "d.htm") + "</UL>"
        << "A[/a.htm](B[/b.htm](C[/c.htm])), D[/d.htm]";
    // A surplus closing list must not end parsing: B after it still lands at the top level.
    QTest::newRow("stray closing list at the top keeps what follows")
        << "<UL>" + item("A", "a.htm") + "</UL></UL><UL>" + item("B", "b.htm") + "</UL>"
        << "A[/a.htm], B[/b.htm]";
    QTest::newRow("unclosed lists at the end of the file")
        << "<UL>" + item("A", "a.htm") + "<UL>" + item("B", "b.htm") << "A[/a.htm](B[/b.htm])";
    QTest::newRow("lower case tags, single and missing quotes")
        << QStringLiteral(
               "<ul><li><object type='text/sitemap'><PARAM NAME=name VALUE='Один'>"
               "<param name=local value=one.htm></object></ul>")
        << "Один[/one.htm]";
    QTest::newRow("entities in a name")
        << "<UL>" + item("A &amp; B &lt;&#1072;&#x431;&gt; &quot;q&quot;", "ab.htm") + "</UL>"
        << "A & B <аб> \"q\"[/ab.htm]";
    // Only the first Name and Local inside one object count.
    QTest::newRow("merged entry keeps its first name and page")
        << QStringLiteral(
               "<UL><LI><OBJECT type=\"text/sitemap\">"
               "<param name=\"Name\" value=\"Перший\"><param name=\"Local\" value=\"1.htm\">"
               "<param name=\"Name\" value=\"Другий\"><param name=\"Local\" value=\"2.htm\">"
               "</OBJECT></UL>")
        << "Перший[/1.htm]";
    QTest::newRow("params outside a sitemap object are ignored")
        << "<param name=\"Name\" value=\"X\"><UL>" + item("A", "a.htm") + "</UL>"
        << "A[/a.htm]";
    QTest::newRow("no lists at all")
        << item("A", "a.htm") + item("B", "b.htm") << "A[/a.htm], B[/b.htm]";
    // Empty input gives an empty tree, and describe gives an empty string for it.
    QTest::newRow("empty") << QString() << QString();
}

void TestChmContents::sitemap() {
    QFETCH(QString, html);
    QFETCH(QString, tree);
    QCOMPARE(describe(parseSitemap(html)), tree);
}

void TestChmContents::normalisedLocal_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("path");
    QTest::newRow("bare name") << "index.htm"
                               << "/index.htm";
    QTest::newRow("already absolute") << "/index.htm"
                                      << "/index.htm";
    QTest::newRow("in a folder, backslashes") << "pages\\a.htm"
                                              << "/pages/a.htm";
    // Everything up to and including "::" is dropped, leaving the path inside the file.
    QTest::newRow("ms-its form") << "ms-its:Chemarin.chm::/test.htm"
                                 << "/test.htm";
    QTest::newRow("with an anchor") << "test.htm#kinds"
                                    << "/test.htm#kinds";
    QTest::newRow("surrounding spaces") << "  a.htm "
                                        << "/a.htm";
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void TestChmContents::normalisedLocal() {
    QFETCH(QString, local);
    QFETCH(QString, path);
    QCOMPARE(normaliseLocal(local), path);
}

void TestChmContents::systemRecords_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<QByteArray>("title");

    const QByteArray title("\xc4\xee\xe2\xb3\xe4\xea\xe0", 7);  // "Довідка" in windows-1251
    // Code 10 is skipped. The expected values are built without their trailing zero, so the
    // terminating zero must be stripped; the code 1 record is not among the checked fields.
    QTest::newRow("records in any order, unknown codes skipped")
        << kVersion + record(10, "\x01\x02\x03\x04") + record(2, QByteArray("index.htm", 10)) +
               record(3, title + '\0') + record(0, QByteArray("toc.hhc", 8)) +
               record(1, QByteArray("index.hhk", 10))
        << QByteArray("toc.hhc") << QByteArray("index.htm") << title;
    // A const char* value is 7 bytes with no zero, and the whole value is kept.
    QTest::newRow("string without a terminating zero")
        << kVersion + record(0, "toc.hhc") << QByteArray("toc.hhc") << QByteArray() << QByteArray();
    // left(6) keeps the second record's 4-byte header and 2 of its 8 value bytes, so that record
    // is dropped while the first survives.
    QTest::newRow("record running past the end keeps the records before it")
        << kVersion + record(0, QByteArray("toc.hhc", 8)) + record(3, title + '\0').left(6)
        << QByteArray("toc.hhc") << QByteArray() << QByteArray();
    // The one trailing byte cannot hold a 4-byte record header and is ignored.
    QTest::newRow("header cut inside a record's length")
        << kVersion + record(2, QByteArray("a.htm", 6)) + QByteArray("\x03", 1) << QByteArray()
        << QByteArray("a.htm") << QByteArray();
    QTest::newRow("only the version") << kVersion << QByteArray() << QByteArray() << QByteArray();
    // A single byte, shorter than the prefix, leaves every field empty.
    QTest::newRow("shorter than the version")
        << QByteArray("\x03", 1) << QByteArray() << QByteArray() << QByteArray();
}

void TestChmContents::systemRecords() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, topic);
    QFETCH(QByteArray, title);
    const ChmSystemInfo info = parseChmSystem(data);
    QCOMPARE(info.contentsFile, contents);
    QCOMPARE(info.defaultTopic, topic);
    QCOMPARE(info.title, title);
}

QTEST_APPLESS_MAIN(TestChmContents)
#include "tst_chmcontents.moc"
