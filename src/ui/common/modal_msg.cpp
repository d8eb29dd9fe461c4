/*
 * Shows a text in a modal window and returns the number of the button that answered it. The window
 * creates the icons and buttons of every kind hidden, sizes the label from the measured text, and
 * finally shows the ones its kind needs. The free functions are layers over f_ExibeMensagem, which
 * builds the window on the stack, runs it and passes the result of done() back to the caller.
 */
#include "ui/common/modal_msg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qorvex::ui {

namespace {

constexpr int kMinimumWidth = 180;
constexpr int kIconSize = 30;
constexpr int kButtonPanelHeight = 32;

QLabel* icon_label(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(kIconSize, kIconSize));
    label->setFixedSize(kIconSize, kIconSize);
    label->hide();
    return label;
}

// The parent must be a QDialog, because the click handler casts it unchecked. The handler keeps
// this pointer, so the button can later move to another panel and still close the dialog.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int result) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    b->hide();
    QObject::connect(b, &QPushButton::clicked, parent,
                     [parent, result] { static_cast<QDialog*>(parent)->done(result); });
    return b;
}

} // namespace

// Text wider than max_width gets that width and a height estimated with half as much again for
// wrapping. With w 600, lh 16, max_width 322 and no breaks, 900 / 322 gives 2, plus 1 is 3 lines
// or 48, and the extra line below makes 64. With w 100 the width is 150, raised to 180, and the
// height is 32. max_width divides, so it must be above zero.
MessageGeometry message_geometry(int w, int lh, int max_width, int line_breaks) {
    MessageGeometry g;
    int label_height = lh;
    if (w > max_width) {
        g.client_width = max_width;
        label_height = (static_cast<int>(w * 1.5 / max_width) + 1) * lh;
    } else {
        g.client_width = std::max(static_cast<int>(w * 1.5), kMinimumWidth);
    }
    // Each carriage return asks for one more line of the height found so far.
    g.label_height = label_height + lh * (line_breaks + 1);
    return g;
}

// CustomizeWindowHint with only the title hint leaves out the usual title-bar buttons. An empty
// title is replaced by a general caption.
TfrModalMsg::TfrModalMsg(const QString& text, MessageKind kind, const QString& title, int max_width,
                         Qt::Alignment alignment, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      kind_(kind) {
    setObjectName(QStringLiteral("TfrModalMsg"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Cabeçalho da mensagem") : title);
    setAccessibleName(windowTitle());

    auto* pnFundoMensagem = new QWidget(this);
    pnFundoMensagem->setObjectName(QStringLiteral("pnFundoMensagem"));
    auto* pnIcone = new QWidget(pnFundoMensagem);
    pnIcone->setObjectName(QStringLiteral("pnIcone"));
    auto* imIconeInformation =
        icon_label(this, "imIconeInformation", QStyle::SP_MessageBoxInformation);
    auto* imIconeExclamation = icon_label(this, "imIconeExclamation", QStyle::SP_MessageBoxWarning);
    auto* imIconeQuestion = icon_label(this, "imIconeQuestion", QStyle::SP_MessageBoxQuestion);
    auto* icons = new QVBoxLayout(pnIcone);
    for (QLabel* icon : {imIconeInformation, imIconeExclamation, imIconeQuestion}) {
        // Changing the parent hides a widget, so the icon for the kind is shown only at the end of
        // the constructor, after this move. The buttons below follow the same order.
        icon->setParent(pnIcone);
        icons->addWidget(icon);
    }
    icons->addStretch();

    lbMensagem_ = new QLabel(text, pnFundoMensagem);
    lbMensagem_->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem_->setAccessibleName(text);
    lbMensagem_->setWordWrap(true);
    lbMensagem_->setAlignment(alignment | Qt::AlignBottom);
    lbMensagem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = lbMensagem_->font();
    // Enlarges the inherited font by a quarter, for instance 8 points to 10. The metrics below
    // must use this enlarged font, or the label would be sized for smaller text.
    font.setPointSizeF(font.pointSizeF() * 10.0 / 8.0);
    lbMensagem_->setFont(font);

    const QFontMetrics metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Breaks become spaces so the whole text is measured as one line; they are counted separately,
    // one less than the pieces of the split. "a\nb" gives two pieces and so one break.
    const int w = metrics.horizontalAdvance(QString(text).replace(QLatin1Char('\n'), u' '));
    const MessageGeometry g =
        message_geometry(w, metrics.height(), max_width, static_cast<int>(lines.size()) - 1);
    // These are minimums, so the layout can still give the label more room.
    lbMensagem_->setMinimumWidth(g.client_width);
    lbMensagem_->setMinimumHeight(g.label_height);

    auto* fundo = new QHBoxLayout(pnFundoMensagem);
    fundo->addWidget(pnIcone);
    fundo->addWidget(lbMensagem_, 1);
    fundo->addSpacing(15); // pnDirMsg

    auto* pnBotoes = new QWidget(this);
    pnBotoes->setObjectName(QStringLiteral("pnBotoes"));
    pnBotoes->setMinimumHeight(kButtonPanelHeight);
    auto* btSim = button(this, "btSim", QStringLiteral("Sim"), mrYes);
    auto* btNao = button(this, "btNao", QStringLiteral("Não"), mrNo);
    auto* btFechar = button(this, "btFechar", QStringLiteral("Fechar"), mrClose);
    auto* buttons = new QHBoxLayout(pnBotoes);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    for (QPushButton* b : {btSim, btNao, btFechar}) {
        b->setParent(pnBotoes);
        buttons->addWidget(b);
    }

    auto* main = new QVBoxLayout(this);
    main->addWidget(pnFundoMensagem, 1);
    main->addSpacing(13); // pnBaseMsg
    main->addWidget(pnBotoes);

    if (kind == MessageKind::question) {
        imIconeQuestion->show();
        btSim->show();
        btNao->show();
        // Enter answers "Sim" when the question opens, while Escape goes through reject() and
        // answers "Não".
        btSim->setDefault(true);
        btSim->setFocus();
    } else {
        (kind == MessageKind::warning ? imIconeExclamation : imIconeInformation)->show();
        btFechar->show();
        btFechar->setDefault(true);
        btFechar->setFocus();
    }
}

// Calls done() with the kind's own number, because the base reject() would make exec() return 0,
// which is none of the ModalResult values.
void TfrModalMsg::reject() {
    done(kind_ == MessageKind::question ? mrNo : mrClose);
}

int f_ExibeMensagem(const QString& text, MessageKind kind, const QString& title, int max_width,
                    Qt::Alignment alignment, QWidget* owner) {
    TfrModalMsg window(text, kind, title, max_width, alignment, owner);
    if (kind != MessageKind::information) {
        QApplication::beep();
    }
    return window.exec();
}

void p_MostraMensagem(const QString& text, bool warning, const QString& title, int max_width,
                      Qt::Alignment alignment, QWidget* owner) {
    f_ExibeMensagem(text, warning ? MessageKind::warning : MessageKind::information, title,
                    max_width, alignment, owner);
}

// Alignment comes before max_width here, the reverse of the other routines; the call below puts
// them back in order.
int f_Pergunta(const QString& text, const QString& title, Qt::Alignment alignment, int max_width,
               QWidget* owner) {
    return f_ExibeMensagem(text, MessageKind::question, title, max_width, alignment, owner);
}

void p_Atencao(QWidget* owner, const QString& text, bool warning) {
    p_MostraMensagem(text, warning, QStringLiteral("Atenção"), 322, Qt::AlignHCenter, owner);
}

// Any answer other than mrYes, Escape included, counts as a refusal.
bool f_Confirma(QWidget* owner, const QString& text, const QString& title) {
    return f_Pergunta(text, title, Qt::AlignLeft, 322, owner) == mrYes;
}

} // namespace qorvex::ui
