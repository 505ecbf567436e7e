#pragma once
// Zip archives as content packages use them: entries stored or deflated, no zip64, no
// encryption. The reader never trusts the archive: entry paths must stay inside the
// package, and what it unpacks is bounded both by the sizes the archive declares and by
// what inflating actually produces.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Interchange {

class ZipReader
{
public:
    static constexpr qint64 DefaultUnpackedLimit = qint64(1024) * 1024 * 1024;

    // Reads the archive's directory; false (with `*error`) for anything that is not a zip
    // we can read safely. `unpackedLimit` bounds the sum of the entries' unpacked sizes.
    bool open(const QByteArray &archive, QString *error, qint64 unpackedLimit = DefaultUnpackedLimit);

    // The files' paths ("dir/name.xml", '/' separated, no directories), in archive order.
    QStringList paths() const;
    bool contains(const QString &path) const;
    // The unpacked file; none (with `*error`) when it is missing, damaged or bigger than declared.
    std::optional<QByteArray> read(const QString &path, QString *error) const;

private:
    struct Entry {
        QString path;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 packedSize = 0;
        quint32 size = 0;
        quint32 headerOffset = 0;
    };
    QByteArray m_archive;
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_byPath;
};

// Writes an archive in memory. Every entry is deflated and stamped with the same fixed
// time, so the same files give the same bytes.
class ZipWriter
{
public:
    // `path` relative, '/' separated.
    void add(const QString &path, const QByteArray &data);
    QByteArray finish();

private:
    QByteArray m_out;
    QByteArray m_directory;
    int m_count = 0;
};

} // namespace Interchange
