/*
 * A dialog that lists parameter tokens with their descriptions and returns the ones picked.
 * lines() joins each pair into one text, and selected_tokens() cuts the token back out of it, so
 * the two must agree on the separator. The buttons only accept or reject; the caller reads
 * selected_tokens() after the dialog is accepted.
 */
#include "ui/config/param_picker.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/named.h"

namespace qorvex::ui {

namespace {

struct Token {
    const char* token;
    const char* description;
};

// A token must not contain a space, since selected_tokens() takes everything before the first one
// as the token. The order here does not matter, as the list sorts itself.
const Token kTokens[] = {
    {"/R:Result.ini", "Arquivo onde o programa chamado retornará resultado do processo"},
    {"[CaminhoArquivo]", "Caminho do arquivo"},
    {"[CaminhoSaida]", "Mesmo que Caminho do arquivo"},
    {"[CodDestinatario]", "Código do destinatário"},
    {"[CodRemetente]", "Código do remetente "},
    {"[Contexto]", "Contexto corrente"},
    {"[DataArquivo]", "Data de criação do arquivo"},
    {"[DataAtual]", "Data corrente"},
    {"[DataEntrada]", "Data em que o arquivo foi enviado"},
    {"[DataHoraArquivo]", "Data e hora de criação do arquivo"},
    {"[DataHoraEntrada]", "Data e hora em que o arquivo foi enviado"},
    {"[DescricaoArquivo]", "Assunto ou descrição do arquivo"},
    {"[HoraAtual]", "Hora corrente"},
    {"[ISN]", "Chave do Arquivo"},
    {"[NomeArquivo]", "Nome do arquivo"},
    {"[NomeEstacao]", "Nome da estação do cliente que enviou o arquivo"},
    {"[NomeServidor]", "Nome da máquina do Módulo Servidor"},
    {"[NumeroControle]", "Número de controle do arquivo"},
    {"[OperadorOrigem]", "Operador/login alternativo que enviou o arquivo"},
    {"[Protocolo]", "Código do protocolo de envio associado"},
    {"[TamanhoArquivo]", "Tamanho do arquivo, em bytes"},
    {"[VMClient]", "Versão maior do Módulo Cliente (código reduzido)"},
    {"[VMServ]", "Versão maior do Módulo Servidor (código reduzido)"},
    {"[VrsClient]", "Versão do programa Módulo Cliente que enviou o arquivo"},
    {"[VrsServ]", "Versão do programa Módulo Servidor"},
};

} // namespace

// The texts are UTF-8 literals with accented letters, hence fromUtf8.
QStringList TfrmCampos::lines() {
    QStringList out;
    for (const Token& t : kTokens) {
        out << QString::fromUtf8(t.token) + QStringLiteral("   ") +
                   QString::fromUtf8(t.description);
    }
    return out;
}

TfrmCampos::TfrmCampos(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCampos"));
    setWindowTitle(QStringLiteral("Parâmetros sobre o arquivo"));
    setAccessibleName(windowTitle());
    lsCampos_ = named(new QListWidget(this), "lsCampos", QStringLiteral("Parâmetros"));
    lsCampos_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lsCampos_->setSortingEnabled(true);
    lsCampos_->addItems(lines());
    // The size hints are measured from the entries, so this has to follow addItems. The list is
    // made at least as wide as its longest entry plus 40 pixels, and 14 rows high.
    lsCampos_->setMinimumWidth(lsCampos_->sizeHintForColumn(0) + 40);
    lsCampos_->setMinimumHeight(lsCampos_->sizeHintForRow(0) * 14);
    auto* insert = named(new QPushButton(QStringLiteral("Inserir"), this), "btInserir",
                         QStringLiteral("Inserir"));
    auto* cancel = named(new QPushButton(QStringLiteral("Cancelar"), this), "btCancelar",
                         QStringLiteral("Cancelar"));
    insert->setDefault(true);
    connect(insert, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lsCampos_, 1);
    layout->addLayout(buttons);
}

QString TfrmCampos::selected_tokens() const {
    QString out;
    // Goes through the rows from top to bottom, so the tokens come out in the list's sorted order,
    // not in the order they were clicked.
    for (int row = 0; row < lsCampos_->count(); ++row) {
        const QListWidgetItem* item = lsCampos_->item(row);
        if (item->isSelected()) {
            // Each token gets a space in front: selecting the entries of [ISN] and [Contexto]
            // gives " [Contexto] [ISN]". With nothing selected the result is empty.
            out += QLatin1Char(' ') + item->text().section(QLatin1Char(' '), 0, 0);
        }
    }
    return out;
}

} // namespace qorvex::ui
