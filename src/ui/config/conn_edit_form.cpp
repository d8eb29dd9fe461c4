/*
 * Two dialogs that produce one connection string. The editor shows the current value either as
 * text or as a data-link file name, and turns the chosen side back into a string when accepted.
 * Its assistant dialog builds a string from fields and, if a file name is given, writes that
 * string to the data-link folder and hands back a reference to the file instead. The editor then
 * checks which of the two it received and fills the matching field.
 */
#include "ui/config/conn_edit_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "platform/atomic_write.h"
#include "transports/database/data_link.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/config/dialog_buttons.h"

namespace qorvex::ui {
namespace {

constexpr int kDefaultPostgresPort = 5432;
// Upper bound on the characters typed as a data-link name, before the extension is added.
constexpr int kMaxPath = 260;

// Written in front of a file path and stripped again by length in BuildClick(), so both sides must
// use this one function.
QString data_link_prefix() {
    return QStringLiteral("FILE NAME=");
}

QString extension() {
    return QString::fromLatin1(transports::kDataLinkExtension.data(),
                               static_cast<qsizetype>(transports::kDataLinkExtension.size()));
}

// Single quotes around the value, with the quote and the backslash escaped: the keyword form's
// own rule, so a value holding " dbname=" or a quote stays one value.
QString quoted(const QString& value) {
    // Example: a'b becomes 'a\'b'.
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        if (c == u'\'' || c == u'\\') {
            out += u'\\';
        }
        out += c;
    }
    return out + u'\'';
}

void paint_enabled(QWidget* edit, bool enabled) {
    edit->setEnabled(enabled);
    edit->setBackgroundRole(enabled ? QPalette::Base : QPalette::Button);
}

} // namespace

// Host db1, port 5432 and database sales give host='db1' port=5432 dbname='sales' user=[UserId]
// password=[Password]. The bracketed words stay literal here. Blanks around the names are trimmed
// before quoting, since inside quotes they would count as part of the value.
QString f_MontaCadeiaPostgres(const QString& host, int port, const QString& database) {
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=[UserId] password=[Password]")
        .arg(quoted(host.trimmed()))
        .arg(port)
        .arg(quoted(database.trimmed()));
}

// The folder constant is appended with no separator of its own, hence the trailing slash required
// of data_folder. The signals are connected before the default choice is made.
TConnEditForm::TConnEditForm(const QString& data_folder, QWidget* parent)
    : QDialog(parent),
      folder_(data_folder +
              QString::fromLatin1(transports::kDataLinkFolder.data(),
                                  static_cast<qsizetype>(transports::kDataLinkFolder.size()))) {
    setObjectName(QStringLiteral("ConnEditForm"));
    setWindowTitle(QStringLiteral("Edição da cadeia de conexão para o banco de dados"));
    auto* source = named(new QGroupBox(QStringLiteral(" Origem da Conexão "), this),
                         "gbOrigemConexao", QStringLiteral(" Origem da Conexão "));
    UseDataLinkFile = named(new QRadioButton(QStringLiteral("Usar Arquivo Data &Link"), source),
                            "UseDataLinkFile", QStringLiteral("Usar Arquivo Data Link"));
    DataLinkFile =
        named(new QComboBox(source), "DataLinkFile", QStringLiteral("Arquivo Data Link"));
    // Editable, so a path outside the listed folder can be typed or set by BrowseClick().
    DataLinkFile->setEditable(true);
    DataLinkFile->setInsertPolicy(QComboBox::InsertAlphabetically);
    Browse = named(new QPushButton(QStringLiteral("&Procurar.."), source), "Browse",
                   QStringLiteral("Procurar.."));
    Browse->setToolTip(QStringLiteral("Obter nome do arquivo de Data Link"));
    UseConnectionString = named(new QRadioButton(QStringLiteral("Usar String de &Conexão"), source),
                                "UseConnectionString", QStringLiteral("Usar String de Conexão"));
    ConnectionString =
        named(new QLineEdit(source), "ConnectionString", QStringLiteral("String de Conexão"));
    ConnectionString->setMinimumWidth(ConnectionString->fontMetrics().averageCharWidth() * 60);
    Build = named(new QPushButton(QStringLiteral("&Assistente..."), source), "Build",
                  QStringLiteral("Assistente..."));
    Build->setToolTip(QStringLiteral("Criar a string de conexão baseada nas informações obtidas"));

    auto* grid = new QGridLayout(source);
    grid->addWidget(UseDataLinkFile, 0, 0, 1, 2);
    grid->addWidget(DataLinkFile, 1, 0);
    grid->addWidget(Browse, 1, 1);
    grid->addWidget(UseConnectionString, 2, 0, 1, 2);
    grid->addWidget(ConnectionString, 3, 0);
    grid->addWidget(Build, 3, 1);
    grid->setColumnStretch(0, 1);

    const DialogButtons buttons = ok_cancel_row(this, "OkButton", "CancelButton");
    auto* ok = buttons.ok;
    auto* cancel = buttons.cancel;
    // There is no help file on this system; the button stays for the layout operators know.
    auto* help = named(new QPushButton(QStringLiteral("Aju&da"), this), "HelpButton",
                       QStringLiteral("Ajuda"));
    help->setEnabled(false);
    buttons.row->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(source);
    layout->addLayout(buttons.row);

    connect(UseDataLinkFile, &QRadioButton::toggled, this, [this] { SourceClick(); });
    connect(UseConnectionString, &QRadioButton::toggled, this, [this] { SourceClick(); });
    connect(Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(Build, &QPushButton::clicked, this, [this] { BuildClick(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Each call places its second widget right after its first, so the calls must follow the chain
    // from start to end.
    setTabOrder(UseDataLinkFile, DataLinkFile);
    setTabOrder(DataLinkFile, Browse);
    setTabOrder(Browse, UseConnectionString);
    setTabOrder(UseConnectionString, ConnectionString);
    setTabOrder(ConnectionString, Build);
    setTabOrder(Build, ok);
    setTabOrder(ok, cancel);
    FillDataLinkFiles();
    UseConnectionString->setChecked(true);
    SourceClick();
}

// Reloads the list from disk. clear() also empties the edit field of the combo box, so a caller
// that wants a name shown must set it afterwards. A folder that does not exist yet gives an empty
// list.
void TConnEditForm::FillDataLinkFiles() {
    DataLinkFile->clear();
    QStringList names = QDir(folder_).entryList({QStringLiteral("*") + extension()}, QDir::Files);
    names.sort();
    DataLinkFile->addItems(names);
}

QString TConnEditForm::Edit(const QString& ConnStr) {
    const std::string given = ConnStr.toStdString();
    if (transports::f_EhArquivoDataLink(given)) {
        const QString name = QString::fromStdString(transports::f_NomeArquivoDataLink(given));
        const QFileInfo info(name);
        // A file directly in the data-link folder is shown by its bare name, any other by the full
        // name given; the last line of this method adds the folder back. Both paths are cleaned
        // first, so a doubled or trailing slash does not make equal folders differ.
        DataLinkFile->setCurrentText(
            QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(folder_) ? info.fileName()
                                                                             : name);
        UseDataLinkFile->setChecked(true);
    } else {
        ConnectionString->setText(ConnStr);
        UseConnectionString->setChecked(true);
    }
    // Called directly because setChecked() on a button that is already checked emits no toggled
    // signal, as happens for a plain string after the constructor's default.
    SourceClick();
    // Cancelling discards the edits, but a data-link file the assistant has written by then stays
    // on disk.
    if (exec() != QDialog::Accepted) {
        return ConnStr;
    }
    if (UseConnectionString->isChecked()) {
        return ConnectionString->text();
    }
    const QString file = DataLinkFile->currentText().trimmed();
    if (file.isEmpty()) {
        return {};
    }
    // A slash marks a path to keep as typed; otherwise the name belongs to the data-link folder.
    // With folder /d/links, "a" gives FILE NAME=/d/links/a and "/tmp/a" gives FILE NAME=/tmp/a.
    return data_link_prefix() + (file.contains(u'/') ? file : folder_ + QStringLiteral("/") + file);
}

// Reading one button is enough, as the two share a parent and exclude each other. Switching fires
// toggled on both, so this runs twice; it only sets states from the current choice, so the repeat
// changes nothing.
void TConnEditForm::SourceClick() {
    const bool link = UseDataLinkFile->isChecked();
    paint_enabled(DataLinkFile, link);
    Browse->setEnabled(link);
    paint_enabled(ConnectionString, !link);
    Build->setEnabled(!link);
    (link ? static_cast<QWidget*>(DataLinkFile) : ConnectionString)->setFocus();
}

void TConnEditForm::BrowseClick() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Obter nome do arquivo de Data Link"), folder_,
        QStringLiteral("Arquivos Data Link (*%1);;Todos os arquivos (*)").arg(extension()));
    if (!file.isEmpty()) {
        DataLinkFile->setCurrentText(file);
    }
}

void TConnEditForm::BuildClick() {
    TConnWizard wizard(folder_, this);
    if (wizard.exec() != QDialog::Accepted) {
        return;
    }
    const QString result = wizard.result();
    // The list is reloaded before the name is set, since the reload clears the field and the new
    // file must appear in it. A plain string needs no change of button: Build is enabled only
    // while the connection string is chosen.
    if (transports::f_EhArquivoDataLink(result.toStdString())) {
        FillDataLinkFiles();
        DataLinkFile->setCurrentText(QFileInfo(result.mid(data_link_prefix().size())).fileName());
        UseDataLinkFile->setChecked(true);
    } else {
        ConnectionString->setText(result);
    }
}

TConnWizard::TConnWizard(const QString& data_link_folder, QWidget* parent)
    : QDialog(parent), folder_(data_link_folder) {
    setObjectName(QStringLiteral("ConnWizard"));
    setWindowTitle(QStringLiteral("Assistente da cadeia de conexão"));
    cbTipoBanco = named(new QComboBox(this), "cbTipoBanco", QStringLiteral("Banco de dados:"));
    // The order matters: index 0 is tested as PostgreSQL in TypeChange(), connection_string() and
    // OkClick().
    cbTipoBanco->addItems({QStringLiteral("PostgreSQL"), QStringLiteral("SQLite")});

    postgres_fields_ = new QWidget(this);
    edServidor = named(new QLineEdit(postgres_fields_), "edServidor", QStringLiteral("Servidor:"));
    edPorta = named(new QSpinBox(postgres_fields_), "edPorta", QStringLiteral("Porta:"));
    edPorta->setRange(1, 65535);
    edPorta->setValue(kDefaultPostgresPort);
    edBanco = named(new QLineEdit(postgres_fields_), "edBanco", QStringLiteral("Nome do banco:"));
    auto* postgres_form = new QFormLayout(postgres_fields_);
    postgres_form->setContentsMargins(0, 0, 0, 0);
    postgres_form->addRow(edServidor->accessibleName(), edServidor);
    postgres_form->addRow(edPorta->accessibleName(), edPorta);
    postgres_form->addRow(edBanco->accessibleName(), edBanco);
    postgres_form->addRow(new QLabel(
        QStringLiteral("Usuário e senha: os da configuração geral ([UserId] e [Password])")));

    sqlite_fields_ = new QWidget(this);
    edArquivoSQLite =
        named(new QLineEdit(sqlite_fields_), "edArquivoSQLite", QStringLiteral("Arquivo SQLite:"));
    auto* sqlite_form = new QFormLayout(sqlite_fields_);
    sqlite_form->setContentsMargins(0, 0, 0, 0);
    sqlite_form->addRow(edArquivoSQLite->accessibleName(), edArquivoSQLite);

    edArquivoDataLink = named(new QLineEdit(this), "edArquivoDataLink",
                              QStringLiteral("Gravar em arquivo Data Link (opcional):"));
    edArquivoDataLink->setMaxLength(kMaxPath);

    const DialogButtons buttons = ok_cancel_row(this, "OkButton", "CancelButton");
    auto* form = new QFormLayout;
    form->addRow(cbTipoBanco->accessibleName(), cbTipoBanco);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(postgres_fields_);
    layout->addWidget(sqlite_fields_);
    auto* link_form = new QFormLayout;
    link_form->addRow(edArquivoDataLink->accessibleName(), edArquivoDataLink);
    layout->addLayout(link_form);
    layout->addStretch();
    layout->addLayout(buttons.row);

    connect(cbTipoBanco, &QComboBox::currentIndexChanged, this, [this] { TypeChange(); });
    connect(buttons.ok, &QPushButton::clicked, this, [this] { OkClick(); });
    // The items were added before the signal was connected, so the first show and hide is done by
    // hand.
    TypeChange();
}

void TConnWizard::TypeChange() {
    const bool postgres = cbTipoBanco->currentIndex() == 0;
    postgres_fields_->setVisible(postgres);
    sqlite_fields_->setVisible(!postgres);
}

QString TConnWizard::connection_string() const {
    if (cbTipoBanco->currentIndex() == 0) {
        if (edServidor->text().trimmed().isEmpty() || edBanco->text().trimmed().isEmpty()) {
            return {};
        }
        return f_MontaCadeiaPostgres(edServidor->text(), edPorta->value(), edBanco->text());
    }
    // Only a full path: a relative one would depend on the agent's working folder, and one
    // beginning with a keyword and "=" would be taken for a PostgreSQL string.
    const QString file = edArquivoSQLite->text().trimmed();
    // /data//x.db becomes /data/x.db, while x.db gives an empty string, which OkClick() answers
    // with a warning.
    return file.startsWith(u'/') ? QDir::cleanPath(file) : QString();
}

// Checks run first and result_ is set just before accept(), so a failed attempt leaves result_
// unchanged and the dialog open.
void TConnWizard::OkClick() {
    const QString text = connection_string();
    if (text.isEmpty()) {
        p_Atencao(this, cbTipoBanco->currentIndex() == 0
                            ? QStringLiteral("Informe o servidor e o nome do banco.")
                            : QStringLiteral("Informe o caminho completo do arquivo SQLite."));
        return;
    }
    QString name = edArquivoDataLink->text().trimmed();
    if (name.isEmpty()) {
        result_ = text;
        accept();
        return;
    }
    // A bare name only: the file goes into the data-link folder, nowhere else.
    if (name.contains(u'/') || name.startsWith(u'.')) {
        p_Atencao(this, QStringLiteral("Nome de arquivo Data Link inválido: ") + name);
        return;
    }
    if (!name.endsWith(extension())) {
        name += extension();
    }
    // The error_code overloads report failure without throwing, so it reaches the warning below. A
    // folder that already exists is not an error.
    std::error_code error;
    const std::filesystem::path folder = folder_.toStdString();
    std::filesystem::create_directories(folder, error);
    if (!error) {
        // Replaces the folder's permissions, also those of a folder that existed before, leaving
        // access to the owner only.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    const std::string path = (folder / name.toStdString()).string();
    // A folder error skips the write and is reported in its place; 0 means success. Mode 0600
    // gives the owner alone read and write access, and the number is treated as an errno value
    // when its text is looked up.
    const int failure =
        error ? error.value()
              : platform::replace_file_contents(path, text.toStdString() + "\n", 0600);
    if (failure != 0) {
        p_Atencao(this, QStringLiteral("Não foi possível gravar o arquivo Data Link %1: %2")
                            .arg(QString::fromStdString(path),
                                 QString::fromStdString(std::generic_category().message(failure))));
        return;
    }
    result_ = data_link_prefix() + QString::fromStdString(path);
    accept();
}

} // namespace qorvex::ui
