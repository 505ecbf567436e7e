#pragma once
// The first start of either program: no database is set, so one window offers the ways to
// one (a folder to make, a folder to open, a server to connect to, ...). The window collects
// the choice and the folder or address; what is done with them is the caller's window-free
// function, the same the command-line tool runs.

#include <QDialog>
#include <QList>

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

class DatabaseChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    struct Option {
        QString text;      // the radio button's caption
        bool server;       // asks for a server address (otherwise a folder)
        QString suggested; // the folder offered when the option is chosen
    };
    // Carries out option `index` on the folder or address; false with the reason shown.
    using Apply = std::function<bool(int index, const QString &location, QString *error)>;

    DatabaseChoiceDialog(const QString &title, const QString &intro, const QString &caption, QList<Option> options,
                         Apply apply, QWidget *parent = nullptr);

    int chosenIndex() const;
    QLineEdit *edtFolder;
    QLineEdit *edtServer;
    QPushButton *btnBrowse;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void btnOKClick();

private:
    void optionChanged();

    QString m_caption;
    QList<Option> m_options;
    Apply m_apply;
    QButtonGroup *m_group;
    QLabel *lblFolder;
    QLabel *lblServer;
    bool m_folderTyped = false;
};
