#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a compiled help file says about itself in its /#SYSTEM object.
// The texts are the file's own bytes (windows-1251 for our files).
struct ChmSystemInfo {
    QByteArray contentsFile;  // code 0, e.g. "toc.hhc"
    QByteArray indexFile;     // code 1
    QByteArray defaultTopic;  // code 2
    QByteArray title;         // code 3
};

// Reads the records of /#SYSTEM: a 4-byte version, then records of a 16-bit code, a 16-bit
// length and that many bytes. A record running past the end ends the reading; what was read
// before it stays.
ChmSystemInfo parseChmSystem(const QByteArray& data);

// One line of the contents tree: a title and, unless it is only a heading, its page.
struct ContentsEntry {
    QString name;
    QString local;  // path inside the help file, "/" first; empty for a heading
    QList<ContentsEntry> children;

    friend bool operator==(const ContentsEntry&, const ContentsEntry&) = default;
};

// Reads a sitemap (.hhc) into a tree: every <OBJECT type="text/sitemap"> is an entry, and a
// <UL> after an entry holds its children. Unbalanced </UL> and unknown tags are passed over,
// so a hand-edited file still gives what can be read from it.
QList<ContentsEntry> parseSitemap(const QString& html);

// A page reference of a sitemap as a path inside the file: "x.htm", "/x.htm" and the
// "ms-its:file.chm::/x.htm" form all give "/x.htm".
QString normaliseLocal(const QString& local);
