/*
 * Builds one row of controls for what becomes of a file after an operation, and moves that choice
 * between the screen and a t_CfgMovAposOp. The combo box position is the action itself, so its
 * index gives the stored value and, through Refresh, decides which other controls can be used. The
 * constructor makes the fixed parts; add_days_edit can append a days edit, which load and save
 * then include. The free functions at the end filter a days edit to digits and turn its text into
 * a number.
 */
#include "ui/config/after_op_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "ui/common/file_edit.h"
#include "ui/common/named.h"

namespace qorvex::ui {

namespace {

// The position of a text is the action number that load selects and save casts to t_AcaoApos, so
// this order has to follow that enum: "Excluir arquivos", at position 2, is saved as 2.
const char* const kActions[] = {
    "Manter arquivo na pasta original",
    "Mover arquivos para outra pasta:",
    "Excluir arquivos",
    "Alterar primeiro caractere do nome do arquivo",
    "Alterar extensão dos arquivos",
    "Renomear arquivos (com prefixo):",
    "Inserir nova extensão aos arquivos",
    "Sequenciar nome dos arquivos",
};

// Hidden parts keep their room, so the folder does not jump sideways as the action changes.
void keep_room(QWidget* w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

} // namespace

TCfgMovAposOp::TCfgMovAposOp(const char* name, const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent) {
    named(this, name, caption);
    cbAposOp_ = named(new QComboBox(this), "cbAposOp",
                      QStringLiteral("Movimentar o arquivo após operação"));
    for (const char* action : kActions) {
        cbAposOp_->addItem(QString::fromUtf8(action));
    }
    lbAltTextAposOp_ = named(new QLabel(QStringLiteral(">>+"), this), "lbAltTextAposOp");
    edAltTextAposOp_ =
        named(new QLineEdit(QStringLiteral("X"), this), "edAltTextAposOp", QStringLiteral(">>+"));
    edAltTextAposOp_->setMaximumWidth(70);
    lbAltTextAposOp_->setBuddy(edAltTextAposOp_);
    lbPastaDestAposOp_ = named(new QLabel(QStringLiteral("Dir.Temp.:"), this), "lbPastaDestAposOp");
    FileDialogSetup folder;
    folder.title = QStringLiteral("Diretório aonde ficarão arquivos movidos");
    folder.folder = true;
    edPastaDestAposOp_ =
        new FileEdit("edPastaDestAposOp", QStringLiteral("Dir.Temp.:"), folder, this);
    lbPastaDestAposOp_->setBuddy(edPastaDestAposOp_->edit());
    keep_room(lbAltTextAposOp_);
    keep_room(edAltTextAposOp_);

    auto* row = new QHBoxLayout(this);
    row->addWidget(cbAposOp_);
    row->addWidget(lbAltTextAposOp_);
    row->addWidget(edAltTextAposOp_);
    row->addWidget(lbPastaDestAposOp_);
    row->addWidget(edPastaDestAposOp_, 1);
    // The keyboard goes to the folder before the text, as the operator has always known it.
    setTabOrder(cbAposOp_, edPastaDestAposOp_->edit());
    setTabOrder(edPastaDestAposOp_->edit(), edAltTextAposOp_);

    // Connected only after the list is filled: the first addItem already moves the index from -1
    // to 0, and Refresh would then use labels and edits not yet made. The direct call sets the
    // starting state.
    connect(cbAposOp_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    Refresh();
}

QLineEdit* TCfgMovAposOp::add_days_edit(const char* name) {
    const QString caption = QStringLiteral("Manter por               dias");
    days_ = named(new QLineEdit(QStringLiteral("9999"), this), name, caption);
    days_->setToolTip(QStringLiteral("Baseado na data do arquivo"));
    days_->setMaximumWidth(60);
    make_days_edit(days_);
    auto* before = new QLabel(QStringLiteral("Manter por"), this);
    before->setBuddy(days_);
    // The cast relies on the horizontal row that the constructor installed as this box's layout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addSpacing(8);
    row->addWidget(before);
    row->addWidget(days_);
    row->addWidget(new QLabel(QStringLiteral("dias"), this));
    return days_;
}

void TCfgMovAposOp::Refresh() {
    const int index = cbAposOp_->currentIndex();
    edPastaDestAposOp_->setEnabled(index == agent::auMove);
    lbPastaDestAposOp_->setEnabled(index == agent::auMove);
    // A range test, so the renaming actions must stay next to each other in the enum.
    const bool text = index >= agent::auAltCaractere && index <= agent::auSequenciar;
    lbAltTextAposOp_->setVisible(text);
    edAltTextAposOp_->setVisible(text);
}

void TCfgMovAposOp::load(const agent::t_CfgMovAposOp& v_Cfg) {
    cbAposOp_->setCurrentIndex(v_Cfg.v_Acao);
    edPastaDestAposOp_->setText(QString::fromStdString(v_Cfg.v_Caminho));
    edAltTextAposOp_->setText(QString::fromStdString(v_Cfg.v_StrAlt));
    if (days_ != nullptr) {
        days_->setText(QString::number(v_Cfg.v_DiasManterArquivos));
    }
    Refresh();
}

void TCfgMovAposOp::save(agent::t_CfgMovAposOp& v_Cfg) const {
    // An action the list does not know (a newer file) stays as it was.
    if (cbAposOp_->currentIndex() >= 0) {
        v_Cfg.v_Acao = static_cast<agent::t_AcaoApos>(cbAposOp_->currentIndex());
    }
    v_Cfg.v_StrAlt = edAltTextAposOp_->text().toStdString();
    v_Cfg.v_Caminho = edPastaDestAposOp_->text().toStdString();
    v_Cfg.v_DiasManterArquivos = days_ != nullptr ? days_value(days_) : 0;
}

void make_days_edit(QLineEdit* edit) {
    // The pattern accepts an empty edit on purpose: QLineEdit holds back editingFinished while its
    // validator does not accept the text, so with "[0-9]+" an emptied edit would not get its "0".
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        if (days_value(edit) < 1) {
            edit->setText(QStringLiteral("0"));
        }
    });
}

int days_value(const QLineEdit* edit) {
    bool ok = false;
    // toInt also fails on digits beyond the int range, so "99999999999" counts as 0, just like an
    // empty edit.
    const int value = edit->text().toInt(&ok);
    return ok ? value : 0;
}

} // namespace qorvex::ui
