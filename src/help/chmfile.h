#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "chmcontents.h"

struct chmFile;

// A compiled help file opened for reading through chmlib. Object paths start with "/".
class ChmFile {
public:
    // Null when the file is missing or is not a compiled help file.
    static std::unique_ptr<ChmFile> open(const QString& path);

    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    // The object's bytes, or nothing when the file has no such object or it cannot be read.
    std::optional<QByteArray> read(const QString& objectPath) const;
    QStringList objectPaths() const;

    const ChmSystemInfo& systemInfo() const { return system; }
    // The contents file: the one /#SYSTEM names, else /toc.hhc, else the first .hhc inside.
    QString contentsPath() const;

private:
    struct Closer {
        void operator()(chmFile* handle) const;
    };
    explicit ChmFile(chmFile* handle);

    std::unique_ptr<chmFile, Closer> handle;
    ChmSystemInfo system;
};
