/*
 * Builds a form row whose file name is edited on one of two stacked pages: a flat "<Padrão>"
 * button (page 0) or the file edit (page 1). Clicking the button or typing on it brings the edit
 * forward, and leaving the edit runs the rule that puts the button back if the name is blank. The
 * text lives in the file edit whichever page is in front, so text() and setText() go straight to
 * it.
 */
#include "ui/config/quorvanel_cfg_file.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "ui/common/file_edit.h"
#include "ui/common/focus_out.h"
#include "ui/common/named.h"

namespace qorvex::ui {

namespace {

// A key typed while "<Padrão>" has the focus starts the name: the edit comes to the front and
// gets the key.
class TypingShowsEdit : public QObject {
public:
    TypingShowsEdit(QObject* parent, QuorvanelCfgFileRow* row) : QObject(parent), row_(row) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // Arrow keys bring no text and Tab or Return bring a control character, so they keep
            // their usual effect on the button. A space counts as printable and starts a name
            // instead of pressing the button.
            if (!typed.isEmpty() && typed.front().isPrint()) {
                row_->focus_edit();
                row_->edit()->edit()->insert(typed);
                // The key is consumed here, so the button does not act on it as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QuorvanelCfgFileRow* row_;
};

} // namespace

QuorvanelCfgFileRow::QuorvanelCfgFileRow(QWidget* parent) : QWidget(parent) {
    edNomeCfgQuorvanelEsp_ =
        new FileEdit("edNomeCfgQuorvanelEsp", QStringLiteral("Configuração Quorvanel"),
                     {QStringLiteral("Configuração Quorvanel"),
                      QStringLiteral("Todos (*.*);;Arquivos de configuração (*.ini)"),
                      {},
                      {},
                      false,
                      false},
                     this);
    auto* pnPadrao = named(new QPushButton(QStringLiteral("<Padrão>"), this), "pnPadrao",
                           QStringLiteral("<Padrão>"));
    pnPadrao->setFlat(true);
    pnPadrao->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
    // The filter is a child of the button it watches, so Qt deletes it together with the button.
    pnPadrao->installEventFilter(new TypingShowsEdit(pnPadrao, this));
    stack_ = new QStackedWidget(this);
    stack_->addWidget(pnPadrao);
    stack_->addWidget(edNomeCfgQuorvanelEsp_);
    stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both pages get the edit's height, so the row does not jump when the page changes.
    stack_->setFixedHeight(edNomeCfgQuorvanelEsp_->sizeHint().height());
    connect(pnPadrao, &QPushButton::clicked, this, [this] { focus_edit(); });
    on_focus_out(edNomeCfgQuorvanelEsp_->edit(), [this] { show_default_when_empty(); });
    btConfigQuorvanel_ =
        named(new QPushButton(QStringLiteral("Editar Configuração Quorvanel..."), this),
              "btConfigQuorvanel", QStringLiteral("Editar Configuração Quorvanel..."));
    btConfigQuorvanel_->setEnabled(false);
    connect(btConfigQuorvanel_, &QPushButton::clicked, this, [this] {
        if (editor_) {
            // The top-level window is passed as parent, not this row. The name goes out trimmed,
            // so a name of spaces counts as empty, as it does in show_default_when_empty().
            editor_(window(), text().trimmed());
        }
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Arquivo de configuração Quorvanel:"), this));
    row->addWidget(stack_, 1);
    row->addWidget(btConfigQuorvanel_);
}

void QuorvanelCfgFileRow::set_editor(Editor editor) {
    editor_ = std::move(editor);
    btConfigQuorvanel_->setEnabled(static_cast<bool>(editor_));
}

QString QuorvanelCfgFileRow::text() const {
    return edNomeCfgQuorvanelEsp_->text();
}

void QuorvanelCfgFileRow::setText(const QString& text) {
    // The page in front is not chosen here; after loading a name, call show_default_when_empty()
    // to match the page to it.
    edNomeCfgQuorvanelEsp_->setText(text);
}

void QuorvanelCfgFileRow::show_default_when_empty() {
    // "<Padrão>" stands where the file name is empty: the control then uses its own default.
    stack_->setCurrentIndex(text().trimmed().isEmpty() ? 0 : 1);
}

void QuorvanelCfgFileRow::focus_edit() {
    // The page comes first, because a widget on a hidden page cannot take the keyboard focus yet.
    stack_->setCurrentIndex(1);
    edNomeCfgQuorvanelEsp_->edit()->setFocus();
}

QuorvanelCfgFileRow::~QuorvanelCfgFileRow() {
    // This runs in the destructor body, while the members still exist: the focus-out rule reads
    // the edit and the stack through this object.
    release_focus(this);
}

} // namespace qorvex::ui
