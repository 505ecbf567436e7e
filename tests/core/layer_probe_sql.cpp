// Compiled only by the layer tests, against a library without Qt Sql: this include must fail.
#include <QSqlDatabase>

int probe()
{
    return 0;
}
