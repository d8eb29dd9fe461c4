/*
 * Shows the activation grid as three-state boxes and edits a copy of it in v_JanAtiv. The boxes
 * decide nothing themselves: a click or key goes from a cell to toggle() or p_Propriedades(),
 * which work on the entry and then call show_state() to set the box from it. cells_ and v_JanAtiv
 * share their indexes, weekday first with 0 for Sunday, so one pair finds both box and entry. The
 * caller's grid stays as it was; after an accepted exec() the caller takes v_JanAtiv.
 */
#include "ui/config/activation_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/dialog_buttons.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/config/activation_hour_dialog.h"

namespace qorvex::ui {

namespace {

// In the order of the weekday index, Sunday first. Plain ASCII, "Sab" included, which is why
// reading them as Latin-1 is enough.
const char* const kRowHeadings[agent::kWeekdays] = {"Dom", "Seg", "Ter", "Qua",
                                                    "Qui", "Sex", "Sab"};

// A cell takes its state from the editor: a click or the space bar asks the editor, and "P" opens
// the hour's properties.
class WindowCell : public QCheckBox {
public:
    WindowCell(TfrJanAtivacao* editor, int weekday, int hour)
        : QCheckBox(editor), editor_(editor), weekday_(weekday), hour_(hour) {
        setTristate(true);
        // The object name is not padded while the spoken one is: weekday 2, hour 9 gives "ck2_9"
        // and "Terça-feira 09:00".
        setObjectName(QStringLiteral("ck%1_%2").arg(weekday).arg(hour));
        setAccessibleName(weekday_name(weekday) +
                          QStringLiteral(" %1:00").arg(hour, 2, 10, QLatin1Char('0')));
        // Makes a right click emit customContextMenuRequested(), which the editor connects to its
        // popup.
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    // The base class would move the box to its next state here. It is left out on purpose of the
    // rule above: the box changes only when show_state() sets it, and stays as it is when toggle()
    // ignores the request.
    void nextCheckState() override { editor_->toggle(weekday_, hour_); }
    // The focused cell's whole background is red: a whole week of cells is hard to follow
    // otherwise. The cell is no larger than its box, whose inside is painted in the base colour.
    void focusInEvent(QFocusEvent* event) override {
        QPalette red = palette();
        red.setColor(QPalette::Window, Qt::red);
        red.setColor(QPalette::Base, Qt::red);
        setPalette(red);
        setAutoFillBackground(true);
        QCheckBox::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        setAutoFillBackground(false);
        // An empty palette drops the cell's own colours, so those of its parent apply again.
        setPalette(QPalette());
        QCheckBox::focusOutEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_P) {
            editor_->p_Propriedades(weekday_, hour_);
            return;
        }
        // The space bar must reach the base class, whose handling of its press and release ends in
        // nextCheckState().
        QCheckBox::keyPressEvent(event);
    }

private:
    // Not owned. The cell sits inside the editor's widget tree, so the editor outlives its use
    // here.
    TfrJanAtivacao* editor_;
    int weekday_;
    int hour_;
};

} // namespace

// Looks at the parameters only, not at v_Ativa. Minutes 0 to 59 with interval 0 are the default;
// the same minutes with interval 10 are not.
bool default_hour_parameters(const agent::t_JanHora& entry) {
    return entry.v_MinutoInicio == 0 && entry.v_MinutoFinal == 59 && entry.v_Intervalo == 0;
}

TfrJanAtivacao::TfrJanAtivacao(const QString& caption_suffix, const agent::t_JanelasAtivacao& grid,
                               QWidget* parent)
    : QDialog(parent), v_JanAtiv(grid) {
    setObjectName(QStringLiteral("TfrJanAtivacao"));
    setWindowTitle(QStringLiteral("Horários para Ativação ") + caption_suffix);
    setAccessibleName(windowTitle());

    auto* group = new QGroupBox(
        QStringLiteral("Selecione janelas horárias permitidas para ativação do Tratador de "
                       "Arquivos"),
        this);
    auto* PnCk = named(new QWidget(group), "PnCk");
    auto* grid_layout = new QGridLayout(PnCk);
    grid_layout->setHorizontalSpacing(1);
    grid_layout->setVerticalSpacing(1);
    // Row 0 holds the hour headings and column 0 the weekday names, so the cell of weekday d and
    // hour h lies at row d + 1, column h + 1.
    for (int h = 0; h < agent::kHours; ++h) {
        auto* heading = new QLabel(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')), PnCk);
        grid_layout->addWidget(heading, 0, h + 1, Qt::AlignHCenter);
    }
    QWidget* previous = nullptr;
    for (int d = 0; d < agent::kWeekdays; ++d) {
        grid_layout->addWidget(new QLabel(QString::fromLatin1(kRowHeadings[d]), PnCk), d + 1, 0);
        for (int h = 0; h < agent::kHours; ++h) {
            auto* cell = new WindowCell(this, d, h);
            cell->setParent(PnCk);
            connect(cell, &QWidget::customContextMenuRequested, this, [this, cell, d, h] {
                cell->setFocus();
                QMenu popup(this);
                popup.addAction(QStringLiteral("&Propriedades"), this,
                                [this, d, h] { p_Propriedades(d, h); });
                popup.exec(QCursor::pos());
            });
            grid_layout->addWidget(cell, d + 1, h + 1, Qt::AlignHCenter);
            cells_[d][h] = cell;
            // Chains the cells row by row: Tab goes from Sunday 23 to Monday 00.
            if (previous != nullptr) {
                setTabOrder(previous, cell);
            }
            previous = cell;
        }
    }
    (new QVBoxLayout(group))->addWidget(PnCk);

    auto* menu = new QMenuBar(this);
    QMenu* edit = menu->addMenu(QStringLiteral("&Editar"));
    QAction* properties = edit->addAction(QStringLiteral("&Propriedades..."), this, [this] {
        int d = 0;
        int h = 0;
        if (focused_cell(&d, &h) != nullptr) {
            p_Propriedades(d, h);
        }
    });
    // The focus may have moved since the last time, so the action is enabled or disabled each time
    // the menu opens.
    connect(edit, &QMenu::aboutToShow, this, [this, properties] {
        properties->setEnabled(focused_cell(nullptr, nullptr) != nullptr);
    });
    menu->addMenu(QStringLiteral("&?"))->addAction(QStringLiteral("Ajuda"), this, [this] {
        p_MostraMensagem(
            QStringLiteral("Use setas ou mouse para posicionar\n"
                           "Use <Barra de espaço> ou clique mouse para marcar/desmarcar\n"
                           "Use Menu Editar\\Propriedades (ou botão direita sobre celula) para "
                           "editar propriedades\n"
                           "(Marca de checagem preta indica parâmetros padrões)\n"
                           "(Marca de checagem cinza indica parâmetros fora do padrão)"),
            false, windowTitle(), 480, Qt::AlignLeft, this);
    });

    auto* buttons = ok_cancel_buttons(this);
    auto* main = new QVBoxLayout(this);
    main->setMenuBar(menu);
    main->addWidget(group);
    main->addWidget(buttons);

    // Comes after the loops above, since show_state() needs the cell to be in cells_.
    for (int d = 0; d < agent::kWeekdays; ++d) {
        for (int h = 0; h < agent::kHours; ++h) {
            show_state(d, h);
        }
    }
}

// The indexes are not checked: weekday 0 to 6, hour 0 to 23.
QCheckBox* TfrJanAtivacao::cell(int weekday, int hour) const {
    return cells_[weekday][hour];
}

void TfrJanAtivacao::show_state(int d, int h) {
    const agent::t_JanHora& e = v_JanAtiv[static_cast<std::size_t>(d)][static_cast<std::size_t>(h)];
    // An inactive hour shows unchecked even when it has parameters of its own. They stay in the
    // entry, so an hour with minutes 10 to 20 turns partly checked again once activated.
    cells_[d][h]->setCheckState(!e.v_Ativa                   ? Qt::Unchecked
                                : default_hour_parameters(e) ? Qt::Checked
                                                             : Qt::PartiallyChecked);
}

void TfrJanAtivacao::toggle(int d, int h) {
    // The flag is set by the first showEvent(); until then a toggle changes nothing.
    if (!v_JahAtivou) {
        return;
    }
    agent::t_JanHora& e = v_JanAtiv[static_cast<std::size_t>(d)][static_cast<std::size_t>(h)];
    // Flipped before the test below, so only an hour being switched on gets the default minutes.
    // An all-zero entry becomes active with 0 to 59 and shows checked; the next toggle switches it
    // off and leaves the 59.
    e.v_Ativa = !e.v_Ativa;
    // An hour never configured holds zero minutes: activated as it stands it would run in minute
    // 0 only. It gets the whole hour.
    if (e.v_Ativa && e.v_MinutoInicio == 0 && e.v_MinutoFinal == 0 && e.v_Intervalo == 0) {
        e.v_MinutoFinal = 59;
    }
    show_state(d, h);
}

// The entry is replaced as a whole, and only after "OK". The zero-minutes rule of toggle() does
// not apply here: minutes 0 to 0 confirmed in the dialog stay so, and an active hour then shows
// partly checked.
void TfrJanAtivacao::p_Propriedades(int d, int h) {
    agent::t_JanHora& e = v_JanAtiv[static_cast<std::size_t>(d)][static_cast<std::size_t>(h)];
    TfrPropJanAtiv dialog(d, h, e, this);
    if (dialog.exec() == QDialog::Accepted) {
        e = dialog.entry();
    }
    show_state(d, h);
}

// Pass both pointers or neither: the test of weekday stands for hour too. Returns null, with the
// outputs untouched, when the focus is outside the cells.
QCheckBox* TfrJanAtivacao::focused_cell(int* weekday, int* hour) const {
    for (int d = 0; d < agent::kWeekdays; ++d) {
        for (int h = 0; h < agent::kHours; ++h) {
            if (cells_[d][h]->hasFocus()) {
                if (weekday != nullptr) {
                    *weekday = d;
                    *hour = h;
                }
                return cells_[d][h];
            }
        }
    }
    return nullptr;
}

void TfrJanAtivacao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!v_JahAtivou) {
        // Also lets toggle() work from here on. Later shows of the same window leave the focus
        // where it is.
        v_JahAtivou = true;
        const QDateTime now = QDateTime::currentDateTime();
        // Qt numbers the days 1 for Monday to 7 for Sunday; the remainder by 7 turns Sunday into 0
        // and keeps the rest. On a Sunday at 14:30 the focus goes to cells_[0][14].
        cells_[now.date().dayOfWeek() % 7][now.time().hour()]->setFocus();
    }
}

} // namespace qorvex::ui
