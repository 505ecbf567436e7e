#pragma once
// The attempts a results filter lists, with their answers, written to a spreadsheet file:
// CSV or XLSX (Office Open XML workbook).
//
// Two tables are written. Attempts, one row per listed attempt in ID order:
//   No. | First Name | Last Name | Date | Start Time | Finish Time | Completed | Student ID |
//   Student Group | Test Group | Max Points | Earned Points | Tests Count | Correct Tests |
//   Added minutes | Ended from the monitor
// "No." is the row's running number from 1; "Completed" is Yes or No; the "Student ID" and
// "Student Group" headings are the program's designations (Options). "Added minutes" are the
// minutes the exam monitor added to the attempt (those the station took: none after an end),
// 0 where none were; "Ended from the monitor" is yes where the monitor ended or closed it,
// empty otherwise. Answers, one row per
// answered test and then per essay of each listed attempt, in the attempts' order:
//   Attempt No. | Last Name | First Name | Date | Kind | Question | Test Bank | Correct |
//   Points | Time | Score | Checked up
// "Attempt No." is the attempt's "No."; "Kind" is Test or Essay; "Question" is the stored rich
// text as plain text, lines separated by LF (a cell's line break in spreadsheet programs). Test
// rows fill "Test Bank", "Correct" (Yes/No), "Points" (the test's result_point) and "Time" (time
// spent); essay rows fill "Points" (the essay's points), "Score" and "Checked up" (Yes/No).
//
// Dates are written as yyyy-MM-dd and times as HH:mm:ss: the same text in every locale, and
// the forms spreadsheet programs recognise as dates and times on their own. Attempts a station
// left unfinished have no finish time: the cell is empty.
//
// CSV: one file holds one table, so OUT.csv receives the attempts and OUT-answers.csv beside
// it the answers (AnswersCsvPath). UTF-8 with a byte order mark (spreadsheet programs take a
// file without one for the local 8-bit code page), comma separated, CR LF line ends; a field
// is quoted when it holds a comma, a quote, CR or LF, quotes doubled. Numbers are plain
// numbers. Text from outside (names, IDs, groups, questions, banks) that begins with = + - @,
// a tab or CR gets a leading apostrophe, so a spreadsheet program opening the file shows it
// as text instead of running it as a formula.
//
// XLSX: sheets "Attempts" and "Answers" with a bold heading row; numbers are numbers, dates
// and times real date and time cells shown as above, texts always text cells (never formulas,
// so no apostrophe is needed). A sheet holds at most 1,048,576 rows; a table longer than that
// goes on in "Attempts (2)", "Answers (2)" and so on, each with the heading row. A text longer
// than a cell's 32,767 characters is cut there.
//
// Nothing is kept in memory but one page of attempts with their answers, whatever the size of
// the results: the workbook is written in the library's constant-memory mode. Every file is
// written under a temporary name in the target folder ("OUT.csv.1f2e3d4c.part") and takes the
// target's name only when complete, so a failure or cancellation leaves the target as it was
// and no partial file (only a process killed while writing leaves its .part file behind).
// Attempts are read page by page without a transaction around the whole: a read lock held for
// minutes would keep the stations from storing results meanwhile.

#include "ResultsFilter.h"
#include "core/SqlAccess.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace ResultsExport {

enum class Format { Csv, Xlsx };

// The format a file name asks for by its suffix (.csv or .xlsx, any case); none otherwise.
std::optional<Format> FormatOfPath(const QString &path);

// The CSV file of the answers beside the attempts' file: "OUT.csv" gives "OUT-answers.csv".
QString AnswersCsvPath(const QString &csvPath);

// Plain text of a stored rich-text column. This window-free library does not link the rich
// text layer, so the caller hands in RichFieldPlainText (common/richtext/RichText.h).
using PlainText = std::function<QString(const QVariant &stored)>;

struct Options {
    // The program's designations for the student ID and student group columns.
    QString studentIdHeading = QStringLiteral("Student ID");
    QString studentGroupHeading = QStringLiteral("Student Group");
    // Called after each page of attempts with the number written so far; returning false
    // cancels the export (nothing is left behind, ExportResults fails as Cancelled).
    std::function<bool(qint64 attemptsWritten)> progress;
    // Rows of one XLSX sheet, heading included: the format's limit. Tests set fewer.
    int rowsPerSheet = 1048576;
};

struct Summary {
    qint64 attempts = 0;
    qint64 answers = 0; // answered tests and essays
    QStringList files;  // the files written: OUT.csv and OUT-answers.csv, or OUT.xlsx
};

// Writes the attempts `where` lists, with their answers, to `path` in `format`. False on any
// failure, with a readable message naming the file as the failure's text; then no file was
// changed. A read or write that failed is an Engine failure; a cancelled one, Cancelled.
bool ExportResults(const QSqlDatabase &db, const ResultsFilter::Where &where, const QString &path, Format format,
                   const PlainText &plainText, const Options &options, Summary *summary, Sql::Failure *failure);
// The same where only the message is shown.
bool ExportResults(const QSqlDatabase &db, const ResultsFilter::Where &where, const QString &path, Format format,
                   const PlainText &plainText, const Options &options, Summary *summary, QString *error);

} // namespace ResultsExport
