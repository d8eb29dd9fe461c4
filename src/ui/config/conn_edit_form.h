#pragma once

// The editor of the generic uploads' connection string: either the string itself or a data-link
// file, a small file of the data folder's data-link folder that holds the string (see
// transports/database/data_link.h), so a password typed into it stays out of the general file.
// The assistant builds a PostgreSQL or SQLite string from fields and may keep it in such a file.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qorvex::ui {

class TConnEditForm : public QDialog {
    Q_OBJECT
public:
    // data_folder ends with "/".
    explicit TConnEditForm(const QString& data_folder, QWidget* parent = nullptr);

    // The edited string; the given one when cancelled.
    QString Edit(const QString& ConnStr);

    QString data_link_folder() const { return folder_; }

private:
    void SourceClick();
    void BrowseClick();
    void BuildClick();
    void FillDataLinkFiles();

    QString folder_;
    QRadioButton* UseDataLinkFile = nullptr;
    QComboBox* DataLinkFile = nullptr;
    QPushButton* Browse = nullptr;
    QRadioButton* UseConnectionString = nullptr;
    QLineEdit* ConnectionString = nullptr;
    QPushButton* Build = nullptr;
};

// "Assistente...": the fields of a PostgreSQL server or an SQLite file, and optionally the name
// of a data-link file to keep the string in.
class TConnWizard : public QDialog {
    Q_OBJECT
public:
    TConnWizard(const QString& data_link_folder, QWidget* parent = nullptr);

    // The string the fields make; empty while a required field is missing.
    QString connection_string() const;
    // "FILE NAME=<file>" when the string went into a data-link file, else the string.
    QString result() const { return result_; }

private:
    void TypeChange();
    void OkClick();

    QString folder_;
    QString result_;
    QComboBox* cbTipoBanco = nullptr;
    QLineEdit* edServidor = nullptr;
    QSpinBox* edPorta = nullptr;
    QLineEdit* edBanco = nullptr;
    QLineEdit* edArquivoSQLite = nullptr;
    QLineEdit* edArquivoDataLink = nullptr;
    QWidget* postgres_fields_ = nullptr;
    QWidget* sqlite_fields_ = nullptr;
};

// The string in the keyword form, each value quoted so that no value can add a keyword of its
// own; the user and the password are the places the agent fills.
QString f_MontaCadeiaPostgres(const QString& host, int port, const QString& database);

} // namespace qorvex::ui
