#pragma once
// The spreadsheet files the exports write, cell by cell, by one set of rules:
//
// CSV: UTF-8 with a byte order mark (spreadsheet programs take a file without one for the
// local 8-bit code page), comma separated, CR LF line ends; a field is quoted when it holds a
// comma, a quote, CR or LF, quotes doubled. Text from outside (names, questions, banks) that
// begins with = + - @, a tab or CR gets a leading apostrophe, so a spreadsheet program shows it
// as text instead of running it as a formula.
//
// XLSX: libxlsxwriter in constant-memory mode (only the row being written is held), a bold
// heading row on every sheet, numbers as numbers, texts always text cells (never formulas, so
// no apostrophe is needed), a table longer than a sheet going on in "NAME (2)" and so on.
//
// Every file is written under a temporary name beside its target ("OUT.csv.1f2e3d4c.part") and
// takes the target's name only when complete.

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace SpreadsheetFile {

// "Could not write "PATH": REASON", the path in the system's form: every message of a file.
QString WriteError(const QString &path, const QString &reason);

struct Cell {
    enum class Kind { Empty, Outside, Label, Number, Decimal, Date, Time };
    Kind kind = Kind::Empty;
    QString text;
    qint64 number = 0;
    double decimal = 0;
    QDate date;
    int seconds = 0;

    // Text that came from outside (names, IDs, questions): it may look like a formula. Its
    // line breaks become LF, the one spreadsheet programs use inside a cell.
    static Cell outside(QString text);
    // Text of our own (headings, Yes/No, the flags' names).
    static Cell label(const QString &text) { return {Kind::Label, text}; }
    static Cell yesNo(bool yes) { return label(yes ? QStringLiteral("Yes") : QStringLiteral("No")); }
    static Cell num(qint64 value) { return {Kind::Number, {}, value}; }
    // A figure with decimals, rounded to `decimals` places (CSV writes no trailing zeros).
    static Cell decimalNumber(double value, int decimals = 2);
    static Cell day(const QDate &date) { return date.isValid() ? Cell{Kind::Date, {}, 0, 0, date} : Cell{}; }
    static Cell time(const QTime &time);
    static Cell duration(int seconds) { return {Kind::Time, {}, 0, 0, {}, seconds}; }
};
using Row = QList<Cell>;

// A table's headings with its column widths in characters (the workbook's; CSV has none).
struct Table {
    QStringList headings;
    QList<double> widths;
};

// One field of a CSV line, quoted and guarded as above.
QByteArray CsvField(const Cell &cell);

// A file written under a temporary name beside its target, put in the target's place by
// commit(); removed unless committed. The name is reserved by creating the file, so two
// exports to one folder never share it.
class PendingFile
{
public:
    explicit PendingFile(QString target) : m_target(std::move(target)) {}
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    bool create(QString *error);
    const QString &target() const { return m_target; }
    const QString &temp() const { return m_temp; }
    bool commit(QString *error);
    // A committed file taken back (a partner could not be put in place).
    void withdraw();

private:
    QString m_target;
    QString m_temp;
    bool m_committed = false;
};

// One CSV table: begin() writes the byte order mark and the headings, row() a line, close()
// completes the temporary file; pending().commit() puts it in place.
class CsvFile
{
public:
    explicit CsvFile(const QString &target) : m_pending(target) {}

    bool begin(const QStringList &headings, QString *error);
    bool row(const Row &cells, QString *error);
    bool close(QString *error);
    PendingFile &pending() { return m_pending; }

private:
    static constexpr qsizetype BufferSize = 1 << 16;
    bool writeBuffer(QString *error);

    PendingFile m_pending; // declared first: the file closes before its temporary is removed
    QFile m_file;
    QByteArray m_buffer;
};

// Several CSV tables that are put in place together or not at all: when one cannot take its
// name, those already put in place are taken back.
bool CommitTogether(const QList<CsvFile *> &files, QStringList *written, QString *error);

// A workbook of tables. Each table added gets its sheet (named as the table) at once, so the
// sheets keep the order they were added in; rows go to a table by its index.
class Workbook
{
public:
    // `rowsPerSheet`: rows of one sheet, heading included (the format's limit; tests set fewer).
    explicit Workbook(const QString &target, int rowsPerSheet = 1048576);
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    bool begin(QString *error);
    // The new table's index in `*index`.
    bool addTable(const QString &name, const Table &table, int *index, QString *error);
    bool row(int table, const Row &cells, QString *error);
    // Completes the file and puts it in place.
    bool finish(QStringList *files, QString *error);

private:
    struct Sheets;
    bool nextSheet(Sheets *s, QString *error);
    bool writeCells(Sheets *s, const Row &row, bool heading, QString *error);

    struct State;
    std::unique_ptr<State> d;
};

} // namespace SpreadsheetFile
