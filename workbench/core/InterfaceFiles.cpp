/*
 * Decides which file names the generated WSDL documents and ".asr" scripts of the repository's
 * interfaces get, writes them, and clears out files of earlier runs that no interface owns any
 * longer. ReadAll reads the interfaces in a fixed order and passes them to AssignFileBases, so
 * each run settles name clashes the same way. Generate writes one interface's two files under its
 * base name, and GenerateAll does this for every interface. RetireStaleFiles runs only after all
 * files are written, since it compares the ".generated" list against the base names of the full
 * list and against the files on disk.
 */
#include "InterfaceFiles.h"

#include "CodePage1250.h"
#include "Commands.h"
#include "Errors.h"
#include "QuenbarDB.h"
#include "SharedRoutinesCommon.h"
#include "Reporting.h"
#include "ScriptGenerator.h"
#include "TextFile.h"
#include "WsdlGenerator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace InterfaceFiles {
namespace {

// A name the folder keeps as one visible file: no delimiters, no NUL, no
// leading dot (a hidden file).
QString fileSafe(const QString &text)
{
    QString safe = RepositoryExport::FileNameText(text.trimmed());
    // Only the leading run of dots is replaced: "..cfg" becomes "__cfg", while "a.b" keeps its
    // inner dot.
    for (QChar &c : safe) {
        if (c != u'.')
            break;
        c = u'_';
    }
    return safe;
}

QString folded(const QString &text)
{
    // The key under which two names count as one file name; every comparison in AssignFileBases
    // goes through it.
    return CodePage1250::toUpper(text);
}

QString keyName(const TInterfaceFile &face)
{
    // The last fallback name, for example key 42 gives "Interface42".
    return QStringLiteral("Interface") + QString::number(face.kulcs);
}

} // namespace

void AssignFileBases(std::vector<TInterfaceFile> &faces)
{
    std::vector<QString> own;
    own.reserve(faces.size());
    QHash<QString, int> uses;
    // First pass: each interface's own base name, and how many interfaces share it once case is
    // folded.
    for (const TInterfaceFile &face : faces) {
        QString base = fileSafe(face.name);
        if (base.isEmpty())
            base = fileSafe(face.csvName);
        if (base.isEmpty())
            base = keyName(face);
        own.push_back(base);
        ++uses[folded(base)];
    }
    // The names that are unique stay as they are and are taken first, so a
    // longer name made for a shared one never pushes them aside.
    QSet<QString> taken;
    // Example: names "IService1" (CSV "A", key 7), "IService1" (CSV "B") and "IService1_A". The
    // third is unique, so "ISERVICE1_A" is taken before the shared ones are named.
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (uses.value(folded(own[i])) == 1)
            taken.insert(folded(own[i]));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        TInterfaceFile &face = faces[i];
        if (uses.value(folded(own[i])) == 1) {
            face.fileBase = own[i];
            continue;
        }
        const QString csv = fileSafe(face.csvName);
        // With no CSV name, or one equal to the name, the candidate stays the shared name and the
        // next test always appends the key.
        QString candidate = csv.isEmpty() || SameText(csv, own[i]) ? own[i] : own[i] + QLatin1Char('_') + csv;
        // In the example the first "IService1" makes "IService1_A", which is taken, so it becomes
        // "IService1_A_7". The second becomes "IService1_B".
        if (taken.contains(folded(candidate)) || candidate == own[i]) {
            const QString keyed = candidate + QLatin1Char('_') + QString::number(face.kulcs);
            candidate = keyed;
            // The key alone can still clash with a unique name, so "_2", "_3" and so on are tried
            // until one is free.
            for (int n = 2; taken.contains(folded(candidate)); ++n)
                candidate = keyed + QLatin1Char('_') + QString::number(n);
        }
        // Recorded so that later interfaces in the list avoid it. The order of the list decides
        // who keeps the shorter name.
        taken.insert(folded(candidate));
        face.fileBase = candidate;
    }
}

std::vector<TInterfaceFile> ReadAll(TDM &dm)
{
    QSqlQuery q = dm.QWork();
    q.setForwardOnly(true);
    // The order by folded name, then key, keeps AssignFileBases stable from run to run.
    if (!q.exec(QStringLiteral("select Kulcs, Name, CSVName from Interfaces order by NameFold, Kulcs")))
        throw EDatabaseError(q.lastError().text());
    std::vector<TInterfaceFile> faces;
    while (q.next()) {
        TInterfaceFile face;
        face.kulcs = q.value(0).toLongLong();
        face.name = q.value(1).toString();
        face.csvName = q.value(2).toString();
        faces.push_back(face);
    }
    AssignFileBases(faces);
    return faces;
}

TGeneratedInterface Generate(TDM &dm, const TInterfaceFile &face, const QString &outputDir, IReporter *reporter,
                             bool announce)
{
    TGeneratedInterface done;
    done.face = face;
    // The rows are read once for both files; each file fails on its own.
    std::optional<TExportInterface> rows;
    // Reading fails as a whole. Then rows stays empty, neither file is written, and wsdl and asr
    // stay empty in the result.
    RunCommand(reporter, [&] {
        RepositoryExport::Run(reporter, [&] {
            rows = RepositoryExport::ReadInterface(dm, face.kulcs);
            return QString();
        });
    });
    if (rows) {
        RunCommand(reporter, [&] {
            done.wsdl = RepositoryExport::Run(reporter, [&] { return WriteWSDL(dm, *rows, outputDir, face.fileBase); });
        });
        RunCommand(reporter, [&] {
            done.asr = RepositoryExport::Run(reporter, [&] { return WriteASR(*rows, outputDir, face.fileBase); });
        });
    }
    if (reporter && announce) {
        // simplified() tidies the spaces left by an empty name or CSV name.
        const QString who = QStringLiteral("Interface ") + face.name
                            + (face.csvName.isEmpty() ? QString() : QStringLiteral(" (") + face.csvName + QLatin1Char(')'));
        // Only the files actually written are announced.
        for (const QString &file : {done.wsdl, done.asr})
            if (!file.isEmpty())
                reporter->ShowInfo(who.simplified() + QStringLiteral(": ") + file);
    }
    return done;
}

namespace {

// One line of the list: a file as a run left it.
struct TListedFile
{
    // -1 marks an entry not taken from a file.
    qint64 size = -1;
    qint64 modified = -1; // ms since the epoch, UTC
    QString name;         // in ExportDir

    // All three fields must match, so any change of size or time since the run wrote the file
    // counts as the user's.
    bool operator==(const TListedFile &) const = default;
};

std::optional<TListedFile> stampOf(const QString &path)
{
    const QFileInfo info(path);
    // A missing path or a folder gives no stamp.
    if (!info.isFile())
        return std::nullopt;
    return TListedFile{info.size(), info.lastModified().toMSecsSinceEpoch(), info.fileName()};
}

std::vector<TListedFile> readList(const QString &file)
{
    std::vector<TListedFile> listed;
    // No list yet: nothing was recorded, and nothing will be removed.
    if (!QFileInfo::exists(file))
        return listed;
    QFile f(file);
    // Raises EFileError, which RetireStaleFiles turns into a warning.
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Can not open file %1: %2").arg(file, f.errorString()));
    for (const QString &line : TextFile::splitLines(QString::fromUtf8(f.readAll()))) {
        const QStringList fields = line.split(u'\t');
        bool sizeOk = false;
        bool timeOk = false;
        // Lines with a wrong field count or numbers that do not parse are dropped without a word.
        TListedFile entry{fields.value(0).toLongLong(&sizeOk), fields.value(1).toLongLong(&timeOk), fields.value(2)};
        // Only a plain name in the folder itself, never a path that leads elsewhere.
        if (fields.size() == 3 && sizeOk && timeOk && !entry.name.isEmpty() && !entry.name.contains(u'/')
            && !entry.name.contains(u'\\') && entry.name != QLatin1String(".") && entry.name != QLatin1String(".."))
            listed.push_back(entry);
    }
    return listed;
}

} // namespace

QString GeneratedListFile(const QString &outputDir)
{
    // The leading dot keeps the list out of the interface file names, which fileSafe never starts
    // with a dot.
    return QDir(RepositoryExport::ExportFolder(outputDir)).filePath(QStringLiteral(".generated"));
}

void RetireStaleFiles(const QString &outputDir, const std::vector<TInterfaceFile> &all,
                      const std::vector<TGeneratedInterface> &done, IReporter *reporter)
{
    const QString folder = RepositoryExport::ExportFolder(outputDir);
    const QString listFile = GeneratedListFile(outputDir);
    // Every name that any current interface may write counts as in use, even if its generation
    // failed this time.
    QSet<QString> inUse;
    for (const TInterfaceFile &face : all)
        for (const char *extension : {".wsdl", ".asr"})
            inUse.insert(face.fileBase + QLatin1String(extension));
    try {
        std::vector<TListedFile> kept;
        QSet<QString> written;
        // Files written now are stamped fresh. Their old list entries are skipped below, so the
        // new stamp replaces them.
        for (const TGeneratedInterface &g : done)
            for (const QString &path : {g.wsdl, g.asr})
                if (!path.isEmpty())
                    if (const std::optional<TListedFile> stamp = stampOf(path)) {
                        kept.push_back(*stamp);
                        written.insert(stamp->name);
                    }
        for (const TListedFile &entry : readList(listFile)) {
            if (written.contains(entry.name))
                continue;
            const QString path = QDir(folder).filePath(entry.name);
            const std::optional<TListedFile> now = stampOf(path);
            // A file dropped here also leaves the list, so it is never looked at again.
            if (!now || *now != entry)
                continue; // gone, or the user's now
            if (inUse.contains(entry.name)) {
                kept.push_back(entry);
                continue;
            }
            // An entry that cannot be removed stays listed, so the next run tries again.
            if (!QFile::remove(path)) {
                kept.push_back(entry);
                if (reporter)
                    reporter->ShowWarning(QStringLiteral("Can not remove file %1 that no interface uses any longer")
                                              .arg(QDir::toNativeSeparators(path)));
                continue;
            }
            if (reporter)
                reporter->ShowInfo(QStringLiteral("Removed %1: no interface uses it any longer")
                                       .arg(QDir::toNativeSeparators(path)));
        }
        // Nothing to record and no list on disk: no list file is created.
        if (kept.empty() && !QFileInfo::exists(listFile))
            return;
        QString text;
        for (const TListedFile &entry : kept)
            text += QStringLiteral("%1\t%2\t%3\r\n").arg(entry.size).arg(entry.modified).arg(entry.name);
        if (!QDir().mkpath(folder))
            throw EFileError(QStringLiteral("Can not create folder ") + QDir::toNativeSeparators(folder));
        TextFile::writeText(listFile, text, QByteArrayLiteral("UTF-8"));
    } catch (const EQuenbarError &e) {
        if (reporter)
            reporter->ShowWarning(QStringLiteral("The list of generated files is not kept: ") + e.message());
    }
}

std::vector<TGeneratedInterface> GenerateAll(TDM &dm, const QString &outputDir, IReporter *reporter)
{
    const std::vector<TInterfaceFile> all = ReadAll(dm);
    std::vector<TGeneratedInterface> done;
    done.reserve(all.size());
    for (const TInterfaceFile &face : all)
        done.push_back(Generate(dm, face, outputDir, reporter));
    // Runs after every interface is generated, so files just written are stamped with their final
    // size and time.
    RetireStaleFiles(outputDir, all, done, reporter);
    return done;
}

} // namespace InterfaceFiles
