/*
 * Reads and writes zip archives held wholly in memory. ZipReader::open finds the end record, walks
 * the central directory and keeps a checked list of files with an index by path; read then uses
 * that list to unpack one file at a time and check its CRC. It must be opened first, since a
 * reader without entries finds nothing. ZipWriter works the other way round: add appends each file
 * to the body and its record to a separate directory, and finish joins the two. Both sides share
 * the header constants and the CRC helper.
 */
#include "ZipPackage.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <zlib.h>

namespace Interchange {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

// Signatures are written as Get32 returns them, low byte first: the local header's bytes 50 4b 03
// 04 read as 0x04034b50.
constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
constexpr qsizetype LocalHeaderSize = 30;
constexpr qsizetype CentralHeaderSize = 46;
constexpr qsizetype EndSize = 22;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagUtf8 = 0x0800;
// 1 January 1980, 00:00, the earliest DOS date: any fixed value makes the output
// reproducible, this one says plainly that it is no real time.
constexpr quint16 FixedDosTime = 0;
// A DOS date holds the years since 1980 from bit 9 up, the month from bit 5 and the day below: 0 +
// 32 + 1 = 33.
constexpr quint16 FixedDosDate = (0 << 9) | (1 << 5) | 1;

// The caller must know that two bytes lie at `at`; nothing is checked here. Reading through uchar
// keeps bytes of 0x80 and above from turning negative.
quint16 Get16(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

quint32 Get32(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

void Put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void Put32(QByteArray &out, quint32 v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xff));
}

quint32 Crc(const QByteArray &data)
{
    // crc32 takes uInt lengths; feed it in pieces so no size is ever cut.
    uLong crc = crc32(0L, Z_NULL, 0);
    qsizetype at = 0;
    while (at < data.size()) {
        const uInt piece = uInt(qMin<qsizetype>(data.size() - at, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data.constData() + at), piece);
        at += piece;
    }
    return quint32(crc);
}

QString DecodeName(const QByteArray &raw, quint16 flags)
{
    if (flags & FlagUtf8)
        return QString::fromUtf8(raw);
    // Many tools write UTF-8 without saying so; the old DOS code page is the fallback for
    // names that are not valid UTF-8, and Latin-1 is close enough for those.
    const QString utf8 = QString::fromUtf8(raw);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return QString::fromLatin1(raw);
}

// The entry's path with '/' separators, or empty when it could land outside the folder
// the package is unpacked into (or is not a name at all).
QString SafePath(const QString &name)
{
    if (name.isEmpty())
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return {};
    }
    // Windows tools read a backslash as a separator, so "a\..\..\x" is as dangerous as "a/../../x".
    QString path = name;
    // Done before the tests below, so that they see every separator in one form: "a\.\b//c/"
    // becomes "a/./b//c/" and comes out as "a/b/c/".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return {};
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        return {};
    QStringList kept;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".."))
            return {};
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        kept << segment;
    }
    if (kept.isEmpty())
        return {};
    QString safe = kept.join(QLatin1Char('/'));
    // The closing slash is how open() tells a folder from a file, so it must outlive the split.
    if (path.endsWith(QLatin1Char('/')))
        safe += QLatin1Char('/');
    return safe;
}

} // namespace

bool ZipReader::open(const QByteArray &archive, QString *error, qint64 unpackedLimit)
{
    // The earlier contents go first and the new ones are stored last, so after any failure the
    // reader is empty, not half filled.
    m_archive.clear();
    m_entries.clear();
    m_byPath.clear();

    // The end record sits in the last 22 bytes plus a comment of at most 65535 bytes.
    qsizetype end = -1;
    const qsizetype lowest = qMax<qsizetype>(0, archive.size() - EndSize - 0xffff);
    for (qsizetype at = archive.size() - EndSize; at >= lowest; --at) {
        // The signature may also occur inside the comment, so the record must end exactly at the
        // file's end: in 1000 bytes with a 10-byte comment it sits at 968, as 968 + 22 + 10 =
        // 1000.
        if (Get32(archive, at) == EndSignature && at + EndSize + Get16(archive, at + 20) == archive.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        *error = tr("The file is not a zip archive, or it is damaged or cut short.");
        return false;
    }
    const quint16 disk = Get16(archive, end + 4);
    const quint16 directoryDisk = Get16(archive, end + 6);
    const quint16 countHere = Get16(archive, end + 8);
    const quint16 count = Get16(archive, end + 10);
    const quint32 directorySize = Get32(archive, end + 12);
    const quint32 directoryOffset = Get32(archive, end + 16);
    if ((end >= 20 && Get32(archive, end - 20) == Zip64LocatorSignature) || count == 0xffff
        || directorySize == 0xffffffff || directoryOffset == 0xffffffff) {
        *error = tr("The archive is in the zip64 format, which is not supported.");
        return false;
    }
    if (disk != 0 || directoryDisk != 0 || countHere != count) {
        *error = tr("The archive is split over several files, which is not supported.");
        return false;
    }
    // Added as qint64, because two 32-bit values near 4 GB would wrap and seem to fit. Once this
    // holds, a read below directoryEnd is also inside the archive.
    if (qint64(directoryOffset) + directorySize > end) {
        *error = tr("The zip archive is damaged: its directory lies outside the file.");
        return false;
    }

    // Filled aside and kept only when the whole directory is sound.
    QList<Entry> entries;
    QHash<QString, qsizetype> byPath;
    qint64 unpackedTotal = 0;
    qsizetype at = directoryOffset;
    const qsizetype directoryEnd = qsizetype(directoryOffset) + directorySize;
    for (int i = 0; i < count; ++i) {
        // The declared count is not enough: each round needs a whole 46-byte header with its
        // signature before any field is read.
        if (at + CentralHeaderSize > directoryEnd || Get32(archive, at) != CentralHeaderSignature) {
            *error = tr("The zip archive is damaged: its directory is cut short.");
            return false;
        }
        const quint16 flags = Get16(archive, at + 8);
        Entry entry;
        entry.method = Get16(archive, at + 10);
        entry.crc = Get32(archive, at + 16);
        entry.packedSize = Get32(archive, at + 20);
        entry.size = Get32(archive, at + 24);
        const quint16 nameLength = Get16(archive, at + 28);
        const quint16 extraLength = Get16(archive, at + 30);
        const quint16 commentLength = Get16(archive, at + 32);
        entry.headerOffset = Get32(archive, at + 42);
        if (at + CentralHeaderSize + nameLength + extraLength + commentLength > directoryEnd) {
            *error = tr("The zip archive is damaged: its directory is cut short.");
            return false;
        }
        const QString name = DecodeName(archive.mid(at + CentralHeaderSize, nameLength), flags);
        at += CentralHeaderSize + nameLength + extraLength + commentLength;

        entry.path = SafePath(name);
        if (entry.path.isEmpty()) {
            *error = tr("The archive's entry \"%1\" would be unpacked outside the package; the archive is not read.")
                         .arg(name);
            return false;
        }
        // Folders leave before the size, method and duplicate checks, so they take no part in the
        // total or in paths().
        if (entry.path.endsWith(QLatin1Char('/')))
            continue; // a folder
        if (entry.size == 0xffffffff || entry.packedSize == 0xffffffff || entry.headerOffset == 0xffffffff) {
            *error = tr("The archive is in the zip64 format, which is not supported.");
            return false;
        }
        if (flags & FlagEncrypted) {
            *error = tr("The archive's entry \"%1\" is encrypted, which is not supported.").arg(name);
            return false;
        }
        if (entry.method != Stored && entry.method != Deflated) {
            *error = tr("The archive's entry \"%1\" is compressed with method %2, which is not supported.")
                         .arg(name)
                         .arg(entry.method);
            return false;
        }
        if (byPath.contains(entry.path)) {
            // Two readers could pick different copies; none is picked.
            *error = tr("The archive holds the entry \"%1\" twice.").arg(name);
            return false;
        }
        // The sum of declared sizes is enough as a bound, since read() never returns more than an
        // entry's declared size. A total equal to the limit still passes.
        unpackedTotal += entry.size;
        if (unpackedTotal > unpackedLimit) {
            *error = unpackedLimit >= 1024 * 1024
                         ? tr("The archive unpacks to more than %1 MB, which is more than is read.")
                               .arg(unpackedLimit / (1024 * 1024))
                         : tr("The archive unpacks to more than %1 bytes, which is more than is read.").arg(unpackedLimit);
            return false;
        }
        byPath.insert(entry.path, entries.size());
        entries << entry;
    }
    m_archive = archive;
    m_entries = entries;
    m_byPath = byPath;
    return true;
}

QStringList ZipReader::paths() const
{
    QStringList list;
    for (const Entry &entry : m_entries)
        list << entry.path;
    return list;
}

// Matches the cleaned path, case included: an entry stored as "a/./b.xml" is found as "a/b.xml"
// only.
bool ZipReader::contains(const QString &path) const
{
    return m_byPath.contains(path);
}

// Relies on open() for the method, the path and the sizes, and checks for itself only what lies at
// the entry's own offset, which open() did not look at.
std::optional<QByteArray> ZipReader::read(const QString &path, QString *error) const
{
    const auto found = m_byPath.constFind(path);
    if (found == m_byPath.constEnd()) {
        *error = tr("The archive holds no file \"%1\".").arg(path);
        return std::nullopt;
    }
    const Entry &entry = m_entries.at(*found);
    const qsizetype header = entry.headerOffset;
    if (header + LocalHeaderSize > m_archive.size() || Get32(m_archive, header) != LocalHeaderSignature) {
        *error = tr("The archive's entry \"%1\" is damaged.").arg(entry.path);
        return std::nullopt;
    }
    // The local header repeats name and extra field with lengths of its own.
    const qint64 dataStart = qint64(header) + LocalHeaderSize + Get16(m_archive, header + 26) + Get16(m_archive, header + 28);
    // Sizes come from the central directory, as a local header may hold zeros when its writer
    // streamed the data. With a header at 100, an 8-byte name and no extra field, the data starts
    // at 138.
    if (dataStart + entry.packedSize > m_archive.size()) {
        *error = tr("The archive's entry \"%1\" is cut short.").arg(entry.path);
        return std::nullopt;
    }

    QByteArray out;
    if (entry.method == Stored) {
        if (entry.packedSize != entry.size) {
            *error = tr("The archive's entry \"%1\" is damaged: its sizes disagree.").arg(entry.path);
            return std::nullopt;
        }
        out = m_archive.mid(dataStart, entry.size);
    } else {
        out.resize(entry.size);
        z_stream stream{};
        // Negative window bits select raw deflate data, without the zlib header and trailer that
        // zip entries do not have.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            *error = tr("The archive's entry \"%1\" could not be unpacked.").arg(entry.path);
            return std::nullopt;
        }
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_archive.constData() + dataStart));
        stream.avail_in = entry.packedSize;
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = entry.size;
        // Once the declared size is filled, one spare byte shows whether the data goes on:
        // the declared size is all that is ever unpacked.
        char spare = 0;
        bool tooBig = false;
        int rc = Z_OK;
        for (;;) {
            // With 5 declared bytes, inflate may fill all 5 and still return Z_OK. The next round
            // then has room for one byte: it either reports the end with total_out at 5 or writes
            // a sixth and is refused. An entry of size 0 starts with the spare byte at once.
            if (stream.avail_out == 0) {
                stream.next_out = reinterpret_cast<Bytef *>(&spare);
                stream.avail_out = 1;
            }
            rc = inflate(&stream, Z_NO_FLUSH);
            if (stream.total_out > entry.size) {
                tooBig = true;
                break;
            }
            // Leaves on Z_STREAM_END as well as on errors; input that runs out gives Z_BUF_ERROR,
            // so a truncated entry cannot loop forever.
            if (rc != Z_OK)
                break;
        }
        const uLong produced = stream.total_out;
        inflateEnd(&stream);
        if (tooBig) {
            *error = tr("The archive's entry \"%1\" unpacks to more than the size it declares; the archive is not read.")
                         .arg(entry.path);
            return std::nullopt;
        }
        if (rc != Z_STREAM_END || produced != entry.size) {
            *error = tr("The archive's entry \"%1\" is damaged and cannot be unpacked.").arg(entry.path);
            return std::nullopt;
        }
    }
    // Covers stored and deflated data alike, as the CRC is taken over the unpacked bytes.
    if (Crc(out) != entry.crc) {
        *error = tr("The archive's entry \"%1\" is damaged: its checksum does not match.").arg(entry.path);
        return std::nullopt;
    }
    return out;
}

void ZipWriter::add(const QString &path, const QByteArray &data)
{
    const QByteArray name = path.toUtf8();
    const quint32 crc = Crc(data);

    QByteArray packed;
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for these settings, so it must follow deflateInit2; a
    // buffer of that size lets one Z_FINISH call complete the stream.
    packed.resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);

    // Taken before anything is appended: the directory record must point at the start of this
    // local header.
    const quint32 offset = quint32(m_out.size());
    // The run of fields that both headers share, in file order from version needed to extra field
    // length. Sizes and CRC are known by now, since the data was packed first, so the local header
    // can carry them.
    auto common = [&](QByteArray &out) {
        Put16(out, 20); // version needed: deflate
        Put16(out, FlagUtf8);
        Put16(out, Deflated);
        Put16(out, FixedDosTime);
        Put16(out, FixedDosDate);
        Put32(out, crc);
        Put32(out, quint32(packed.size()));
        Put32(out, quint32(data.size()));
        Put16(out, quint16(name.size()));
        Put16(out, 0); // extra field
    };
    Put32(m_out, LocalHeaderSignature);
    common(m_out);
    m_out += name;
    m_out += packed;

    Put32(m_directory, CentralHeaderSignature);
    Put16(m_directory, (3 << 8) | 20); // made by: Unix, so the permissions below apply
    common(m_directory);
    Put16(m_directory, 0); // comment
    Put16(m_directory, 0); // disk
    Put16(m_directory, 0); // internal attributes
    // The upper 16 bits hold the Unix mode: a regular file, writable by its owner and readable by
    // everyone.
    Put32(m_directory, quint32(0100644) << 16);
    Put32(m_directory, offset);
    m_directory += name;
    ++m_count;
}

// Builds on a copy and leaves the members alone, so a second call gives the same bytes and add()
// may still follow.
QByteArray ZipWriter::finish()
{
    QByteArray out = m_out;
    const quint32 directoryOffset = quint32(out.size());
    out += m_directory;
    Put32(out, EndSignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint16(m_count));
    Put16(out, quint16(m_count));
    Put32(out, quint32(m_directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0); // comment
    return out;
}

} // namespace Interchange
