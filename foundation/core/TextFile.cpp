/*
 * Reads text files whole or as a bounded prefix, decoding with the windows-1250 code page, and
 * writes text through TWriter, which gathers characters, encodes them chunk by chunk and hands the
 * bytes to a TAtomicFile until commit. writeText and writeLines are TWriter runs, so both give the
 * same bytes. splitLineViews is the one splitter behind every reader, and joinLines is its CR LF
 * counterpart; fail turns each failure into EFileError.
 */
#include "TextFile.h"

#include "CodePage1250.h"
#include "Errors.h"

#include <QFile>
#include <QStringEncoder>

namespace TextFile {
namespace {

// The message is what, path and the platform's reason, e.g. "Can not open file a.ini: " followed
// by the QFile error string.
[[noreturn]] void fail(const QString &what, const QString &path, const QString &why)
{
    throw EFileError(QStringLiteral("%1 %2: %3").arg(what, path, why));
}

} // namespace

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Can not open file"), path, f.errorString());
    QByteArray bytes = f.readAll();
    // readAll reports no failure itself, so the device error is checked to keep a read that
    // stopped partway from passing as a shorter file.
    if (f.error() != QFileDevice::NoError)
        fail(QStringLiteral("Can not read file"), path, f.errorString());
    return bytes;
}

QString readText(const QString &path)
{
    return CodePage1250::decode(readBytes(path));
}

QStringList readLines(const QString &path)
{
    return splitLines(readText(path));
}

QStringList readFirstLines(const QString &path, qsizetype count, qint64 maxBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Can not open file"), path, f.errorString());
    // One byte more than the limit tells a cut prefix from a file that ends there.
    QByteArray bytes = f.read(maxBytes + 1);
    if (f.error() != QFileDevice::NoError)
        fail(QStringLiteral("Can not read file"), path, f.errorString());
    // With maxBytes 10 and a file "ab\r\ncdefghijk", 11 bytes come back, so cut is true and
    // "ab\r\ncdefgh" stays; it ends in neither CR nor LF, so the partial "cdefgh" is dropped and
    // ["ab"] is returned. A file of exactly 10 bytes gives cut false and keeps its last line.
    const bool cut = bytes.size() > maxBytes;
    if (cut)
        bytes.truncate(qsizetype(maxBytes));
    QStringList lines = splitLines(CodePage1250::decode(bytes));
    if (cut && !lines.isEmpty() && !bytes.endsWith('\r') && !bytes.endsWith('\n'))
        lines.removeLast();
    if (lines.size() > count)
        lines.resize(count);
    return lines;
}

void writeText(const QString &path, const QString &text, const QByteArray &encoding, TDurability durability)
{
    TWriter writer(path, encoding, durability);
    writer.write(text);
    writer.commit();
}

void writeLines(const QString &path, const QStringList &lines, TDurability durability)
{
    writeText(path, joinLines(lines), {}, durability);
}

namespace {
// Characters gathered before a chunk is encoded and written.
constexpr qsizetype kChunk = 1 << 16;
} // namespace

TWriter::TWriter(const QString &path, const QByteArray &encoding, TDurability durability)
    : m_path(path), m_file(std::make_unique<TAtomicFile>(path, durability))
{
    // The encoder is set up before open() is called, so an unknown encoding name raises before the
    // file is opened.
    if (!encoding.isEmpty()) {
        // UTF-16 and UTF-32 are told from single-byte text by their byte order mark.
        const QByteArray upper = encoding.toUpper();
        const bool bom = upper.startsWith("UTF-16") || upper.startsWith("UTF-32");
        m_encoder = std::make_unique<QStringEncoder>(encoding.constData(), bom ? QStringConverter::Flag::WriteBom
                                                                              : QStringConverter::Flag::Default);
        if (!m_encoder->isValid())
            fail(QStringLiteral("Can not create file"), path,
                 QStringLiteral("unknown encoding ") + QString::fromLatin1(encoding));
    }
    if (!m_file->open())
        fail(QStringLiteral("Can not create file"), path, m_file->errorString());
    // Room for a quarter more than kChunk, since the buffer is flushed only after an append takes
    // it to kChunk or beyond.
    m_pending.reserve(kChunk + kChunk / 4);
}

TWriter::~TWriter() = default; // an uncommitted file removes its temporary file

void TWriter::write(const QString &text)
{
    m_pending += text;
    // The check follows the append, so a single text longer than kChunk goes out whole as one
    // chunk.
    if (m_pending.size() >= kChunk)
        flush();
}

void TWriter::writeLine(const QString &line)
{
    m_pending += line;
    m_pending += QLatin1String("\r\n");
    if (m_pending.size() >= kChunk)
        flush();
}

void TWriter::setObserver(std::function<void(const QString &)> observer)
{
    m_observer = std::move(observer);
}

// Whole pieces only: a chunk never parts the two halves of a surrogate pair.
void TWriter::flush()
{
    if (m_pending.isEmpty())
        return;
    // If the observer throws, nothing of this chunk is encoded or written and m_pending still
    // holds it.
    if (m_observer)
        m_observer(m_pending);
    // The encoder keeps its state between chunks, so a byte order mark is written only before the
    // first one.
    const QByteArray bytes = m_encoder ? QByteArray(m_encoder->encode(m_pending)) : CodePage1250::encode(m_pending);
    if (!m_file->write(bytes))
        fail(QStringLiteral("Can not write file"), m_path, m_file->errorString());
    m_pending.resize(0); // keeps the buffer for the next chunk
}

void TWriter::commit()
{
    flush();
    if (!m_file->commit())
        fail(QStringLiteral("Can not write file"), m_path, m_file->errorString());
}

QList<QStringView> splitLineViews(QStringView text)
{
    QList<QStringView> lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR followed by LF is one line end, and a lone CR or LF each end a line, so
            // "a\r\n\r\nb" gives "a", "" and "b".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Text after the last line end becomes a line, but a trailing line end adds no empty one:
    // "a\n" gives only "a", and empty text gives no lines.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    for (QStringView line : splitLineViews(text))
        lines.append(line.toString());
    return lines;
}

QString joinLines(const QStringList &lines)
{
    qsizetype total = 0;
    for (const QString &l : lines)
        total += l.size() + 2;
    QString out;
    out.reserve(total);
    for (const QString &l : lines) {
        out += l;
        out += QLatin1String("\r\n");
    }
    return out;
}

} // namespace TextFile
