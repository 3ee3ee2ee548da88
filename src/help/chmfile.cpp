/*
 * Wraps a chmlib handle so the help viewer can look up objects by path, read their bytes and find
 * the contents file. open builds the object only when chmlib opens the file. The constructor then
 * reads /#SYSTEM at once, so systemInfo is ready, and Closer closes the handle when the object is
 * destroyed.
 */
#include "chmfile.h"

#include <chm_lib.h>

#include <QFile>

namespace {

// No page or picture of a help file comes near this; a larger length means a damaged file,
// and allocating it would end the program.
constexpr LONGUINT64 kLargestObject = 256 * 1024 * 1024;

// Enumeration callback: context is the QStringList given to chm_enumerate, and each unit's path is
// appended, decoded as UTF-8.
int collectPath(chmFile*, chmUnitInfo* unit, void* context) {
    static_cast<QStringList*>(context)->append(QString::fromUtf8(unit->path));
    return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

void ChmFile::Closer::operator()(chmFile* h) const { chm_close(h); }

ChmFile::ChmFile(chmFile* h) : handle(h) {
    // A file whose /#SYSTEM cannot be read keeps all four system fields empty.
    if (const auto bytes = read(QStringLiteral("/#SYSTEM"))) system = parseChmSystem(*bytes);
}

ChmFile::~ChmFile() = default;

std::unique_ptr<ChmFile> ChmFile::open(const QString& path) {
    if (path.isEmpty()) return nullptr;
    chmFile* h = chm_open(QFile::encodeName(path).constData());
    if (!h) return nullptr;
    return std::unique_ptr<ChmFile>(new ChmFile(h));
}

std::optional<QByteArray> ChmFile::read(const QString& objectPath) const {
    chmUnitInfo unit{};
    if (chm_resolve_object(handle.get(), objectPath.toUtf8().constData(), &unit) !=
        CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // Lengths above kLargestObject are reported as unreadable instead of being allocated.
    if (unit.length > kLargestObject) return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(unit.length), Qt::Uninitialized);
    // A zero-length object returns an empty array without calling chm_retrieve_object.
    if (unit.length == 0) return bytes;
    const LONGINT64 got =
        chm_retrieve_object(handle.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                            static_cast<LONGINT64>(unit.length));
    // A short read gives nothing instead of partial bytes.
    if (got != static_cast<LONGINT64>(unit.length)) return std::nullopt;
    return bytes;
}

QStringList ChmFile::objectPaths() const {
    QStringList paths;
    chm_enumerate(handle.get(), CHM_ENUMERATE_ALL, collectPath, &paths);
    return paths;
}

QString ChmFile::contentsPath() const {
    const auto resolves = [this](const QByteArray& path) {
        chmUnitInfo unit{};
        return chm_resolve_object(handle.get(), path.constData(), &unit) == CHM_RESOLVE_SUCCESS;
    };
    // The name is looked up as the file stores it, byte for byte.
    QByteArray named = system.contentsFile;
    // Names stored without a slash, such as "toc.hhc", get one, because object paths start with
    // "/".
    if (!named.isEmpty() && !named.startsWith('/')) named.prepend('/');
    if (!named.isEmpty() && resolves(named)) return QString::fromUtf8(named);
    if (resolves("/toc.hhc")) return QStringLiteral("/toc.hhc");
    // When neither name resolves, the first path ending in .hhc in enumeration order is used,
    // compared ignoring case.
    for (const QString& path : objectPaths()) {
        if (path.endsWith(QStringLiteral(".hhc"), Qt::CaseInsensitive)) return path;
    }
    return {};
}
