/*
 * Checks the zip writer and reader against each other and against archives assembled byte by byte.
 * Build turns RawEntry values into local headers, payloads, a central directory and an end record,
 * so a test can make the headers claim what it likes. DeflatedEntry borrows compressed bytes from
 * ZipWriter for Build to wrap. Slots ending in _data supply rows to the slot of the same name,
 * which Qt Test runs once per row. An archive is opened first and read by path afterwards, and
 * damage may be reported at either step.
 */
#include "ZipPackage.h"
#include "fixtures/TestEnvironment.h"

using Interchange::ZipReader;
using Interchange::ZipWriter;

namespace {

// An independent CRC-32 (bit by bit), so the tests do not check the package with its own helper.
quint32 Crc32(const QByteArray &data)
{
    // Starting from all ones and inverting at the end is the zip form of CRC-32. Empty data gives
    // 0, the same as RawEntry's default crc.
    quint32 crc = 0xffffffff;
    for (const char byte : data) {
        // Where char is signed, the cast keeps a byte above 0x7f from being sign-extended into the
        // upper 24 bits.
        crc ^= quint8(byte);
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in just for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// Low byte first, as zip wants it: 0x0304 goes out as 04 03. Bits above the lowest 16 are dropped,
// so lengths and counts must stay below 65536.
void Put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void Put32(QByteArray &out, quint32 v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// Assembled byte by byte, so alignment and the machine's byte order don't matter. There is no
// bounds check: four bytes must exist from at onwards.
quint32 Get32(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// Overwrites four existing bytes. Writing to a copied QByteArray detaches it, so the archive it
// was copied from stays intact for the next row.
void Set32(QByteArray &data, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((v >> (8 * i)) & 0xff);
}

// One entry of an archive built by hand, with whatever its headers claim.
struct RawEntry {
    QByteArray name;
    // 0 means stored and 8 deflated. Build copies the number and compresses nothing, so payload
    // must already match it.
    quint16 method = 0;
    QByteArray payload; // as stored in the archive
    quint32 crc = 0;
    quint32 size = 0; // the declared unpacked size
};

// Starts with truthful headers; tests falsify crc or size afterwards.
RawEntry Stored(const QByteArray &name, const QByteArray &data)
{
    return {name, 0, data, Crc32(data), quint32(data.size())};
}

QByteArray Build(const QList<RawEntry> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const RawEntry &e : entries) {
        // Taken before the local header is appended, because the directory record must point at
        // that header's first byte.
        const quint32 offset = quint32(out.size());
        // These 26 bytes are common to the local header and the directory record, so a false crc
        // or size appears in both alike.
        auto common = [&](QByteArray &b) {
            Put16(b, 20);
            Put16(b, 0);
            Put16(b, e.method);
            Put16(b, 0);
            // The DOS date 1 January 1980; a plain 0 would have no valid day or month.
            Put16(b, 0x21);
            Put32(b, e.crc);
            // Always the payload's real length, even when e.size is false, so the layout of the
            // archive stays sound.
            Put32(b, quint32(e.payload.size()));
            Put32(b, e.size);
            Put16(b, quint32(e.name.size()));
            Put16(b, 0);
        };
        Put32(out, 0x04034b50);
        common(out);
        out += e.name + e.payload;
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        common(directory);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += e.name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    // One 32-bit zero fills two 16-bit fields, both of them disk numbers.
    Put32(out, 0);
    Put16(out, quint32(entries.size()));
    Put16(out, quint32(entries.size()));
    Put32(out, quint32(directory.size()));
    Put32(out, directoryOffset);
    // With no archive comment the end record is 22 bytes long, and its directory offset starts 6
    // bytes before the end of the archive.
    Put16(out, 0);
    return out;
}

// The deflated bytes our writer made for the archive's only entry.
RawEntry DeflatedEntry(const QByteArray &name, const QByteArray &data)
{
    ZipWriter writer;
    writer.add(QString::fromUtf8(name), data);
    const QByteArray zip = writer.finish();
    // Offset 18 of the local header holds the packed size; this relies on the writer filling it in
    // there.
    const quint32 packed = Get32(zip, 18);
    // The data starts after 30 header bytes and the name, provided there is no extra field: offset
    // 37 for lie.bin. Method 8 is assumed, so pass data that the writer does deflate.
    return {name, 8, zip.mid(30 + name.size(), packed), Crc32(data), quint32(data.size())};
}

// Repeatable bytes that step by 7, and by 8 on reaching a multiple of 13: index 12 gives 84, index
// 13 gives 92. The pattern repeats after 3328 bytes, having hit all 256 values by then.
QByteArray Sample(int size)
{
    QByteArray data;
    for (int i = 0; i < size; ++i)
        data.append(char((i * 7 + i / 13) & 0xff));
    return data;
}

} // namespace

// Lets the checksum test carry a RawEntry in a data column. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(RawEntry)

class ZipTest : public QObject
{
    Q_OBJECT

private slots:
    void writtenEntriesReadBackEqual()
    {
        const QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("imsmanifest.xml"), QByteArrayLiteral("<manifest/>\n")},
            {QStringLiteral("items/images/every byte.bin"), Sample(256 * 40)},
            {QStringLiteral("items/empty.txt"), QByteArray()},
            {QStringLiteral("items/Größe.txt"), QByteArray(100000, 'a')},
        };
        ZipWriter writer;
        for (const auto &f : files)
            writer.add(f.first, f.second);
        const QByteArray zip = writer.finish();
        QVERIFY(zip.size() < 100000); // the repetitive entry really is deflated

        ZipReader reader;
        QString error;
        QVERIFY2(reader.open(zip, &error), qPrintable(error));
        QStringList expectedPaths;
        for (const auto &f : files)
            expectedPaths << f.first;
        // The order counts too: paths come back as they were added.
        QCOMPARE(reader.paths(), expectedPaths);
        for (const auto &f : files) {
            const auto data = reader.read(f.first, &error);
            // Must precede the dereference below; on failure the macro returns from the slot.
            QVERIFY2(data.has_value(), qPrintable(error));
            QCOMPARE(*data, f.second);
        }
        // A missing path gives no value, whereas items/empty.txt gave a value of zero bytes, so
        // the two can be told apart.
        QVERIFY(!reader.read(QStringLiteral("items/missing.txt"), &error).has_value());
        QVERIFY(error.contains(QStringLiteral("items/missing.txt")));

        // Same files, same bytes: the export can be compared and cached.
        ZipWriter again;
        for (const auto &f : files)
            again.add(f.first, f.second);
        // A header field that changed between runs, such as the current time, would break this.
        QCOMPARE(again.finish(), zip);
    }

    void readsStoredAndDeflatedEntries()
    {
        const QByteArray text = QByteArrayLiteral("stored as it is, byte for byte");
        const QByteArray binary = Sample(5000);
        const QByteArray zip = Build({Stored("a/stored.txt", text), DeflatedEntry("b/deflated.bin", binary),
                                      Stored("folder/", QByteArray())});
        ZipReader reader;
        QString error;
        QVERIFY2(reader.open(zip, &error), qPrintable(error));
        // The folder entry is accepted but not listed, since it holds no file.
        QCOMPARE(reader.paths(), (QStringList{QStringLiteral("a/stored.txt"), QStringLiteral("b/deflated.bin")}));
        // A failed read becomes empty bytes here, which differ from the expected text and so fail
        // the comparison.
        QCOMPARE(reader.read(QStringLiteral("a/stored.txt"), &error).value_or(QByteArray()), text);
        QCOMPARE(reader.read(QStringLiteral("b/deflated.bin"), &error).value_or(QByteArray()), binary);
    }

    void entryPathsMustStayInside_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("path"); // empty: refused
        QTest::newRow("parent") << QByteArray("../x") << QString();
        QTest::newRow("absolute") << QByteArray("/etc/x") << QString();
        QTest::newRow("parent after a folder") << QByteArray("a/../../x") << QString();
        QTest::newRow("drive letter") << QByteArray("C:/x") << QString();
        QTest::newRow("backslashes") << QByteArray("a\\..\\..\\x") << QString();
        // This would resolve to a/x, inside the package, yet it is refused: a parent segment is
        // not resolved, wherever it leads.
        QTest::newRow("parent within a folder") << QByteArray("a/b/../x") << QString();
        QTest::newRow("backslash absolute") << QByteArray("\\x") << QString();
        QTest::newRow("plain folder") << QByteArray("a/b/x.png") << QStringLiteral("a/b/x.png");
        QTest::newRow("dot segment") << QByteArray("./a/x") << QStringLiteral("a/x");
        QTest::newRow("windows separator") << QByteArray("a\\x") << QStringLiteral("a/x");
        QTest::newRow("dots in a name") << QByteArray("a/..x..") << QStringLiteral("a/..x..");
    }

    void entryPathsMustStayInside()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, path);
        // The good first entry shows that one bad name refuses the whole archive.
        const QByteArray zip = Build({Stored("fine.txt", "ok"), Stored(name, "content")});
        ZipReader reader;
        QString error;
        const bool opened = reader.open(zip, &error);
        if (path.isEmpty()) {
            QVERIFY(!opened);
            // The message must quote the name as stored, backslashes included, not a tidied form.
            QVERIFY2(error.contains(QString::fromUtf8(name)), qPrintable(error));
            QVERIFY(reader.paths().isEmpty());
        } else {
            QVERIFY2(opened, qPrintable(error));
            // The entry is found under its cleaned path: ./a/x is read as a/x.
            QCOMPARE(reader.read(path, &error).value_or(QByteArray()), QByteArray("content"));
        }
    }

    void unpackedSizeIsLimited_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("opens");
        const QByteArray data = Sample(1000);
        const QByteArray two = Build({DeflatedEntry("a", data), DeflatedEntry("b", data)});
        // Two entries of 1000 declare 2000 bytes together, so 1999 is refused and 2000, the limit
        // itself, still opens.
        QTest::newRow("declared total over the limit") << two << qint64(1999) << false;
        QTest::newRow("declared total at the limit") << two << qint64(2000) << true;

        // The headers claim 10 bytes, the data inflates to 1000.
        RawEntry lying = DeflatedEntry("lie.bin", data);
        // The claim of 10 passes the limit of 100 when opening, so the real 1000 bytes have to be
        // caught while reading.
        lying.size = 10;
        QTest::newRow("deflated data beyond its declared size") << Build({lying}) << qint64(100) << true;
        RawEntry lyingStored = Stored("lie.txt", data);
        lyingStored.size = 10;
        QTest::newRow("stored data beyond its declared size") << Build({lyingStored}) << qint64(100) << true;
    }

    void unpackedSizeIsLimited()
    {
        QFETCH(QByteArray, zip);
        QFETCH(qint64, limit);
        QFETCH(bool, opens);
        ZipReader reader;
        QString error;
        QCOMPARE(reader.open(zip, &error, limit), opens);
        if (!opens) {
            QVERIFY(!error.isEmpty());
            return;
        }
        // A read may fail, naming its path, or return data; what counts is that the bytes handed
        // out stay within the limit.
        qint64 total = 0;
        for (const QString &path : reader.paths()) {
            const auto data = reader.read(path, &error);
            if (data)
                total += data->size();
            else
                QVERIFY2(error.contains(path), qPrintable(error));
        }
        QVERIFY(total <= limit);
    }

    void damagedArchivesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("zip");
        ZipWriter writer;
        writer.add(QStringLiteral("a.txt"), Sample(3000));
        writer.add(QStringLiteral("b.txt"), QByteArray(4000, 'b'));
        const QByteArray zip = writer.finish();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a zip") << QByteArray("<?xml version=\"1.0\"?><assessmentItem/>");
        // Takes away the last byte of the 22-byte end record.
        QTest::newRow("cut before the end record") << zip.left(zip.size() - 1);
        QTest::newRow("cut in half") << zip.left(zip.size() / 2);
        // The record still announces two entries and a directory that are no longer there.
        QTest::newRow("only the end record") << zip.right(22);
        QByteArray flipped = zip;
        // The data of a.txt starts at 30 + 5 = 35, so this hits its sixth byte.
        flipped[40] = char(flipped[40] ^ 0x55); // inside a.txt's deflated data
        QTest::newRow("deflated data damaged") << flipped;
        QByteArray badOffset = zip;
        Set32(badOffset, zip.size() - 6, quint32(zip.size())); // directory offset past the end
        QTest::newRow("directory outside the file") << badOffset;
        QByteArray zip64 = zip;
        Set32(zip64, zip.size() - 6, 0xffffffff);
        QTest::newRow("zip64 marker") << zip64;
    }

    void damagedArchivesAreRefused()
    {
        QFETCH(QByteArray, zip);
        ZipReader reader;
        QString error;
        if (!reader.open(zip, &error)) {
            QVERIFY(!error.isEmpty());
            return;
        }
        // Opened (the directory is intact): then an entry's data must fail, not read as something else.
        bool anyFailed = false;
        for (const QString &path : reader.paths()) {
            // Otherwise a message left by an earlier path could satisfy the check below.
            error.clear();
            if (!reader.read(path, &error)) {
                anyFailed = true;
                QVERIFY2(error.contains(path), qPrintable(error));
            }
        }
        // Also fails for an archive that opens with no entries, so garbage cannot pass as an empty
        // package. One failed read is enough, as b.txt may be intact.
        QVERIFY(anyFailed);
    }

    void checksumMismatchIsRefused_data()
    {
        QTest::addColumn<RawEntry>("entry");
        RawEntry stored = Stored("stored.txt", "the stored text");
        // One wrong bit at the low end here, and at the high end in the deflated row, so the full
        // 32 bits have to be compared.
        stored.crc ^= 1;
        QTest::newRow("stored") << stored;
        RawEntry deflated = DeflatedEntry("deflated.txt", Sample(2000));
        deflated.crc ^= 0x80000000;
        QTest::newRow("deflated") << deflated;
    }

    void checksumMismatchIsRefused()
    {
        QFETCH(RawEntry, entry);
        ZipReader reader;
        QString error;
        // Opening succeeds despite the wrong checksum, which comes to light when the data is read.
        QVERIFY2(reader.open(Build({entry}), &error), qPrintable(error));
        QVERIFY(!reader.read(QString::fromUtf8(entry.name), &error).has_value());
        QVERIFY2(error.contains(QStringLiteral("checksum")) && error.contains(QString::fromUtf8(entry.name)),
                 qPrintable(error));
    }

    void duplicateAndEncryptedEntriesAreRefused()
    {
        ZipReader reader;
        QString error;
        QVERIFY(!reader.open(Build({Stored("a.txt", "one"), Stored("a.txt", "two")}), &error));
        QVERIFY2(error.contains(QStringLiteral("a.txt")), qPrintable(error));
        QByteArray encrypted = Build({Stored("secret.txt", "xxxx")});
        // The end record's directory offset leads to the first directory record.
        const qsizetype central = Get32(encrypted, encrypted.size() - 6);
        // The flags start 8 bytes into that record, and bit 0 marks encryption. The local header
        // keeps its 0, so the directory alone must be enough for a refusal.
        encrypted[central + 8] = char(encrypted[central + 8] | 1);
        QVERIFY(!reader.open(encrypted, &error));
        // error still held the a.txt message before this open, so finding the new name proves it
        // was replaced.
        QVERIFY2(error.contains(QStringLiteral("secret.txt")), qPrintable(error));
    }
};


QUORINTH_TEST_MAIN(ZipTest)
#include "test_interchange_zip.moc"
