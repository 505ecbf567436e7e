/*
 * Describes the database's tables once, in Tables(), and derives everything else from that list:
 * the SQL that creates them, column sizes, and a text listing used to recognise the version.
 * ListingOf writes a real database's catalogue in the same text form as CurrentListing, both
 * through tableListing, and VersionOfListing compares the two exactly. A change to the table list
 * therefore alters both new databases and which existing ones are recognised.
 */
#include "core/Schema.h"

#include "core/SqlDialect.h"

#include <QSqlDatabase>

namespace Schema {

namespace {
using T = ColumnType;

// Declared SQLite types. Each maps back to exactly one listing type name, and each gives the
// column the affinity it needs: NVARCHAR/NTEXT are TEXT ("007" stays "007"), TINYINT is INTEGER.
QString declaredType(const Column &c)
{
    // A new ColumnType needs a case here and in listingTypeOf, where a missing one yields an empty
    // type, and a decision in checkFor, whose default adds no check.
    switch (c.type) {
    // AUTOINCREMENT stops SQLite from giving a deleted row's ID to a new row, so a leftover
    // reference does not come to point at the wrong one.
    case T::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::Integer: return QStringLiteral("INTEGER");
    case T::Word: return QStringLiteral("TINYINT");
    case T::WideString: return QStringLiteral("NVARCHAR(%1)").arg(c.size);
    case T::DateTime: return QStringLiteral("DATETIME");
    case T::LongText: return QStringLiteral("NTEXT");
    }
    return {};
}

// Adds the limits SQLite does not enforce from a declared type: it would store 300 in a TINYINT
// column or 80 characters in an NVARCHAR(50). Null passes each check. The result starts with a
// space because it is appended straight to the type.
QString checkFor(const Column &c)
{
    const QString n = QString::fromLatin1(c.name);
    switch (c.type) {
    case T::Word:
        // typeof sees the value after column affinity: the text '12' has become an integer and
        // passes, while 'abc' or 1.5 is refused.
        return QStringLiteral(" CHECK (%1 IS NULL OR (typeof(%1)='integer' AND %1 BETWEEN 0 AND 255))").arg(n);
    case T::Integer:
        // SQLite integers have 64 bits; this keeps the column within the 32-bit range of an int.
        return QStringLiteral(" CHECK (%1 IS NULL OR (typeof(%1)='integer' AND %1 BETWEEN -2147483648 AND 2147483647))").arg(n);
    case T::WideString:
        return QStringLiteral(" CHECK (%1 IS NULL OR length(%1) <= %2)").arg(n).arg(c.size);
    // The ID needs no check, as an INTEGER PRIMARY KEY takes only integers; dates and long texts
    // are left unrestricted.
    default:
        return {};
    }
}

// These names are compared as text with the ones ReadCatalogue reports, so a changed spelling,
// even of "undefined", stops databases from being recognised.
QString listingTypeOf(const Column &c)
{
    switch (c.type) {
    case T::AutoInc: return QStringLiteral("AUTOINC");
    case T::Integer: return QStringLiteral("INTEGER");
    case T::Word: return QStringLiteral("WORD");
    case T::WideString: return QStringLiteral("WIDESTRING(%1)").arg(c.size);
    case T::DateTime: return QStringLiteral("DATETIME");
    case T::LongText: return QStringLiteral("undefined");
    }
    return {};
}

// The closing bracket sits on the last column's line: columns ID and n of table t give "t(", "  ID
// AUTOINC,", "  n WORD)" on three lines. Without columns the bracket would stay open.
QString tableListing(const QString &name, const QList<QPair<QString, QString>> &columns)
{
    QStringList lines{name + QLatin1Char('(')};
    for (int i = 0; i < columns.size(); ++i)
        lines << QStringLiteral("  %1 %2%3").arg(columns[i].first, columns[i].second,
                                                  i + 1 == columns.size() ? QStringLiteral(")") : QStringLiteral(","));
    return lines.join(QLatin1Char('\n'));
}
} // namespace

const QList<Table> &Tables()
{
    // Order matters for tables and columns alike, because the listing is compared as one text. The
    // tables stand in byte order of their names, where '_' sorts before letters: student_groups
    // before students, test_groups before tests.
    static const QList<Table> tables = {
        {"answers", {{"ID", T::AutoInc}, {"No_ID", T::Integer}, {"answer", T::LongText}, {"correct", T::Word}}},
        {"results_essay",
         {{"ID", T::AutoInc}, {"No_ID", T::Integer}, {"result_essay_question", T::LongText},
          {"result_essay_answer", T::LongText}, {"result_essay_comments", T::LongText},
          {"result_essay_checkedup", T::Word}, {"result_essay_score", T::Integer}, {"result_essay_points", T::Integer}}},
        {"results_students",
         {{"ID", T::AutoInc}, {"test_group_ID", T::Integer}, {"SID", T::Integer}, {"result_date", T::DateTime},
          {"result_start_time", T::DateTime}, {"result_finish_time", T::DateTime},
          {"result_student_ID", T::WideString, 50}, {"result_last_name", T::WideString, 150},
          {"result_first_name", T::WideString, 50}, {"result_group", T::WideString, 50},
          {"result_test_group_name", T::WideString, 255}, {"result_max_points", T::Integer},
          {"result_earned_points", T::Integer}, {"result_tests_count", T::Integer},
          {"result_correct_tests", T::Integer}, {"result_test_finished", T::Word}}},
        {"results_tests",
         {{"ID", T::AutoInc}, {"No_ID", T::Integer}, {"result_correct", T::Word}, {"result_point", T::Word},
          {"result_time", T::DateTime}, {"result_test_name", T::LongText}, {"result_test_bank", T::WideString, 255}}},
        {"student_groups", {{"ID", T::AutoInc}, {"group_name", T::WideString, 255}, {"group_desc", T::LongText}}},
        {"students",
         {{"ID", T::AutoInc}, {"No_ID", T::Integer}, {"student_first_name", T::WideString, 50},
          {"student_last_name", T::WideString, 50}, {"student_ID", T::WideString, 50},
          {"student_birth_day", T::DateTime}, {"student_street_address", T::WideString, 100},
          {"student_town", T::WideString, 50}, {"student_state", T::WideString, 50},
          {"student_country", T::WideString, 50}, {"student_zip_code", T::WideString, 50},
          {"student_phone", T::WideString, 50}, {"student_misc_info", T::LongText}}},
        {"system_settings",
         {{"ID", T::AutoInc}, {"StudentGroup_S", T::WideString, 50}, {"StudentGroup_P", T::WideString, 50},
          {"Student_S", T::WideString, 50}, {"Student_P", T::WideString, 50}}},
        {"test_banks",
         {{"ID", T::AutoInc}, {"order_no", T::Integer}, {"test_bank_name", T::WideString, 255},
          {"test_bank_author", T::WideString, 255}, {"test_bank_description", T::LongText}}},
        {"test_group_students",
         {{"ID", T::AutoInc}, {"No_ID", T::Integer}, {"test_group_student_group_ID", T::Integer},
          {"test_group_student_group", T::WideString, 50}}},
        {"test_group_tests",
         {{"ID", T::AutoInc}, {"No_ID", T::Integer}, {"test_group_test_ID", T::Integer},
          {"test_group_test", T::WideString, 100}}},
        {"test_groups",
         {{"ID", T::AutoInc}, {"test_group_active", T::Word}, {"test_group_name", T::WideString, 50},
          {"test_group_author", T::WideString, 255}, {"test_group_description", T::LongText},
          {"test_group_act_date_from", T::DateTime}, {"test_group_act_date_to", T::DateTime},
          {"time_limit", T::Word}, {"test_group_time_limit", T::Word}, {"test_time_limit", T::Word},
          {"test_group_time_limit_value", T::WideString, 50}, {"test_time_limit_value", T::WideString, 50},
          {"test_group_max_take", T::Integer}, {"shuffle_questions", T::Word}, {"shuffle_answers", T::Word},
          {"show_all_tests", T::Word}, {"max_tests", T::Integer}, {"notify_correct_answer", T::Word},
          {"show_correct_answer", T::Word}, {"bypass_questions", T::Word}, {"show_explanation", T::Word},
          {"show_mistakes", T::Word}, {"show_points", T::Word}, {"test_is_active", T::Word},
          {"fill_students", T::Word}, {"test_group_limit_retakes", T::Integer},
          {"show_question_introduction", T::Word}, {"show_question_explanation", T::Word}}},
        {"tests",
         {{"ID", T::AutoInc}, {"order_no", T::Integer}, {"No_ID", T::Integer}, {"test_name", T::LongText},
          {"test_type", T::Integer}, {"test_point", T::Integer}, {"test_hidden", T::Word},
          {"test_introduction", T::LongText}, {"test_explanation_mode", T::Word},
          {"test_explanation_right", T::LongText}, {"test_explanation_wrong", T::LongText}}},
        {"users_admin",
         {{"ID", T::AutoInc}, {"user_active", T::Word}, {"user_login_name", T::WideString, 50},
          {"user_first_page", T::Word}, {"user_use_password", T::Word}, {"user_password", T::WideString, 255},
          {"user_first_name", T::WideString, 30}, {"user_last_name", T::WideString, 40},
          {"user_home_address", T::WideString, 100}, {"user_phone", T::WideString, 20},
          {"user_email", T::WideString, 20}, {"user_notes", T::LongText},
          {"user_permissions", T::WideString, 255}, {"admin_tier1", T::WideString, 255}}},
    };
    return tables;
}

// Gives the character limit of a WideString column: 50 for student_zip_code in students. The
// result 0 means no limit is known, either because the column has another type, as
// student_misc_info does, or because the name is not found. Names must match in case.
int ColumnSize(const QString &table, const QString &column)
{
    for (const Table &t : Tables())
        if (table == QLatin1String(t.name))
            for (const Column &c : t.columns)
                if (column == QLatin1String(c.name))
                    return c.type == T::WideString ? c.size : 0;
    return 0;
}

// The statements must run in list order, since an index needs its table. CREATE TABLE has no IF
// NOT EXISTS, so running them on a database that already has one of the tables fails.
QStringList CreateStatements()
{
    QStringList out;
    for (const Table &t : Tables()) {
        QStringList cols;
        // One line per column, made of name, type and optional check, so correct in answers
        // becomes "correct TINYINT CHECK (...)".
        for (const Column &c : t.columns)
            cols << QStringLiteral("  %1 %2%3").arg(QString::fromLatin1(c.name), declaredType(c), checkFor(c));
        out << QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(",\n")));
    }
    return out + IndexStatements();
}

// IF NOT EXISTS lets these run again on a database that already has them. Each table with a No_ID
// column gets its own index, such as idx_answers_No_ID, so a new child table needs no entry here
// as long as it uses that column name.
QStringList IndexStatements()
{
    QStringList out;
    // Lookups the programs make: children by parent (an attempt's answers and essays among
    // them), a student's attempts in a test group, a bank's tests by position, and the
    // results filtered by date.
    for (const Table &t : Tables())
        for (const Column &c : t.columns)
            if (QByteArray(c.name) == "No_ID")
                out << QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_No_ID ON %1(No_ID)").arg(QString::fromLatin1(t.name));
    // The column order counts: an index serves lookups by its first column alone or by both. The
    // second one finds a bank's tests by No_ID and returns them already sorted by order_no.
    out << QStringLiteral("CREATE INDEX IF NOT EXISTS idx_results_students_test_group ON results_students(test_group_ID, SID)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tests_bank_order ON tests(No_ID, order_no)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS idx_results_students_date ON results_students(result_date)");
    return out;
}

// Returns an empty text and leaves the reason to ReadCatalogue when the catalogue cannot be read.
// The tables keep the order in which ReadCatalogue gives them, and that order is part of the
// comparison.
QString ListingOf(const QSqlDatabase &db, QString *error)
{
    QList<SqlDialect::CatalogueTable> tables;
    if (!SqlDialect::ReadCatalogue(db, &tables, error))
        return {};
    QStringList parts;
    for (const SqlDialect::CatalogueTable &t : tables)
        parts << tableListing(t.name, t.columns);
    return parts.join(QLatin1Char('\n'));
}

QString CurrentListing()
{
    // Built on the first call and kept, as the table list does not change while the program runs.
    static const QString listing = [] {
        QStringList parts;
        for (const Table &t : Tables()) {
            QList<QPair<QString, QString>> cols;
            for (const Column &c : t.columns)
                cols.append({QString::fromLatin1(c.name), listingTypeOf(c)});
            parts << tableListing(QString::fromLatin1(t.name), cols);
        }
        return parts.join(QLatin1Char('\n'));
    }();
    return listing;
}

// Any difference makes the version unknown: an additional table in the listing, a moved column or
// another size such as WIDESTRING(60) for WIDESTRING(50). There is no partial match.
QString VersionOfListing(const QString &listing)
{
    return listing == CurrentListing() ? QString::fromLatin1(CurrentVersion) : QString::fromLatin1(UnknownVersion);
}

QString VersionOf(const QSqlDatabase &db)
{
    QString error;
    const QString listing = ListingOf(db, &error);
    // A catalogue that cannot be read also counts as unknown, and its error text is dropped, so a
    // caller that needs the reason must use ListingOf.
    return error.isEmpty() ? VersionOfListing(listing) : QString::fromLatin1(UnknownVersion);
}

} // namespace Schema
